// Every value the installed dictionary file allows is one a simulated
// amplifier takes: each list entry and both ends of each interval go on the
// line and come back acknowledged.

#include "client_fixture.h"

#include "com/safearray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tq::device_model::test {
namespace {

// One allowed value of a parameter.
struct Trial {
    ComPtr<IParameter> parameter;
    std::vector<Variant> values; // the list, or the minimum and the maximum of an interval
};

std::vector<Variant> Allowed(IParameter* parameter) {
    std::vector<Variant> values;
    SAFEARRAY* range = nullptr;
    EXPECT_EQ(parameter->get_Range(&range), S_OK);
    if (range == nullptr) {
        return values;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(range, 1, &lower);
    SafeArrayGetUBound(range, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Variant element;
        SafeArrayGetElement(range, &i, element.put());
        values.push_back(std::move(element));
    }
    SafeArrayDestroy(range);
    return values;
}

TEST(RangeAgreement, TheSimulatedAmplifierTakesEveryAllowedValue) {
    PrivateHome home;
    RegisterServers();
    // A constant-current channel with the integrator module and a charge channel with
    // another module; the two share the aux filter settings between them.
    sim::ZelkaChainOptions options = sim::ZelkaChainOptions::Uniform(1, {"CC1", "C1"});
    options.amplifiers[0].channels[0].aux = "AUX4";
    options.amplifiers[0].channels[1].aux = "AUX1";
    options.awake = true;
    SimulatedChain chain(std::move(options));
    // The log outlives the root, which lets go of it last.
    RecordingLog log;
    HRESULT hr = S_OK;
    ComPtr<ICondAmpRC> root = CreateRoot(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(root->HookMessageLog(&log), S_OK);
    ASSERT_EQ(root->AddPort(chain.PortNumber()), S_OK);
    ComPtr<IPort> port;
    ASSERT_EQ(root->get_Port(chain.PortNumber(), port.put()), S_OK);
    ASSERT_EQ(port->PowerOn(1), S_OK);
    ASSERT_EQ(port->Probe(VARIANT_TRUE), S_OK) << ErrorDescription();
    ComPtr<IAmplifier> amplifier;
    ASSERT_EQ(port->get_Amplifier(1, amplifier.put()), S_OK);

    std::vector<Trial> trials;
    // every: 2 for the settings of one channel's share (every other one, from start).
    auto add = [&](ComPtr<IParameter> parameter, std::size_t start = 0, std::size_t every = 1) {
        Trial trial{parameter, {}};
        std::vector<Variant> allowed = Allowed(parameter.get());
        for (std::size_t i = start; i < allowed.size(); i += every) {
            trial.values.push_back(allowed[i]);
        }
        if (!trial.values.empty()) {
            trials.push_back(std::move(trial));
        }
    };
    for (auto member : {&IAmplifier::get_DisplayContrast, &IAmplifier::get_DisplayBackLighting,
                        &IAmplifier::get_PolarisedSupply}) {
        ComPtr<IParameter> parameter;
        ASSERT_EQ((amplifier.get()->*member)(parameter.put()), S_OK);
        add(parameter);
    }
    for (LONG number : {1, 2}) {
        ComPtr<IChannel> channel;
        ASSERT_EQ(amplifier->get_Channel(number, channel.put()), S_OK);
        for (auto member : {&IChannel::get_OutputFloating, &IChannel::get_LowerFrequencyLimit,
                            &IChannel::get_UpperFrequencyLimit}) {
            ComPtr<IParameter> parameter;
            ASSERT_EQ((channel.get()->*member)(parameter.put()), S_OK);
            add(parameter);
        }
        ComPtr<ITransducer> transducer;
        ASSERT_EQ(channel->get_Transducer(transducer.put()), S_OK);
        for (auto member :
             {&ITransducer::get_TransducerSensitivity, &ITransducer::get_Supply,
              &ITransducer::get_CableLength, &ITransducer::get_InputFloating,
              &ITransducer::get_LumivoVoltage, &ITransducer::get_ApplicationCorrection,
              &ITransducer::get_ChargeInjectionCalibrate,
              &ITransducer::get_ChargeInjectionFrequency, &ITransducer::get_MRImpulseFrequency}) {
            ComPtr<IParameter> parameter;
            ASSERT_EQ((transducer.get()->*member)(parameter.put()), S_OK);
            add(parameter);
        }
        // After the sensitivity: sent on an integrator module, that resets the filter.
        ComPtr<IAuxFilter> aux;
        ASSERT_EQ(channel->get_AuxFilter(aux.put()), S_OK);
        ComPtr<IParameter> setting;
        ASSERT_EQ(aux->get_AuxFilter(setting.put()), S_OK);
        add(setting, static_cast<std::size_t>(number - 1), 2);
    }
    ASSERT_GE(trials.size(), 20u);

    // Round by round, every parameter with a value left takes its next one.
    for (std::size_t round = 0;; ++round) {
        std::vector<std::pair<Trial*, std::string>> sent;
        for (Trial& trial : trials) {
            if (round < trial.values.size()) {
                ASSERT_EQ(trial.parameter->put_Value(trial.values[round]), S_OK);
                ASSERT_EQ(trial.parameter->ForceSend(), S_OK);
                sent.emplace_back(&trial, ValueText(trial.parameter.get()));
            }
        }
        if (sent.empty()) {
            break;
        }
        for (auto& [trial, value] : sent) {
            Bstr keyword;
            trial->parameter->get_ID(keyword.put());
            EXPECT_EQ(WaitWhileSending(trial->parameter.get()), PARAMETER_OK)
                << keyword.utf8() << " " << value;
        }
    }
}

} // namespace
} // namespace tq::device_model::test
