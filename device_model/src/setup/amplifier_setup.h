#pragma once

// Between an amplifier object and its setup-file elements.

#include "setup_elements.h"

#include "amplifier_object.h"

namespace tq::device_model {

class CChannel;
class CTransducer;
class CAuxFilter;

// What the amplifier's elements hold now: its identity, structure and the value texts
// of every parameter a file keeps. The same for the parts of an amplifier.
AmplifierSetup GatherSetup(CAmplifier& amplifier);
ChannelSetup GatherChannelSetup(CChannel& channel);
TransducerSetup GatherTransducerSetup(CTransducer& transducer);
AuxFilterSetup GatherAuxFilterSetup(CAuxFilter& aux);

// Gives a stored amplifier the identity, structure and values of setup: the structure
// directly, the values through the parameters' own writes (their conversions, clamps and
// checks apply). A value a parameter refuses is the result, with its error information.
HRESULT ApplySetup(CAmplifier& amplifier, const AmplifierSetup& setup);
HRESULT ApplyChannelSetup(CChannel& channel, const ChannelSetup& setup);
HRESULT ApplyTransducerSetup(CTransducer& transducer, const TransducerSetup& setup);
HRESULT ApplyAuxFilterSetup(CAuxFilter& aux, const AuxFilterSetup& setup);

// The identity and structure of setup without its values.
AmplifierSetup StructureOf(const AmplifierSetup& setup);

// A new amplifier of no port holding setup.
HRESULT CreateStoredAmplifier(const AmplifierSetup& setup, AmplifierRef* out);

} // namespace tq::device_model
