#pragma once

// Reading the second device model for the grid's cells: the parameter of a column, values as
// texts and numbers, failures raised as ComError with the callee's text.

#include "second_setup_program/hovlek_grid_cells.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/ptr.h"
#include "com/variant.h"

namespace tq::second_setup_program {

using rv40data::IParameter;
using rv40data::IRv40Amplifier;

template <class T>
void Check(T& callee, HRESULT hr) {
    ThrowIfFailed(hr, &callee, T::iid);
}

inline IRv40Amplifier& AmplifierOf(const GridChannel& row) {
    if (row.amplifier == nullptr)
        throw ComError(E_POINTER);
    return *row.amplifier;
}

inline QString TextOf(BSTR text) {
    const std::u16string_view view = BstrView(text);
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

// The parameter a column shows and writes for the row's channel: codes 1 (mode), 3 (supply),
// 9, 12, 14 and 15; null for the other columns, and where the model has none (an aux module
// without an aux filter).
ComPtr<IParameter> ChannelParameterOf(const GridChannel& row, int code);
bool ChannelParameterCode(int code);
ComPtr<IParameter> MuxOf(const GridChannel& row);
ComPtr<IParameter> TachoOf(const GridChannel& row);

Variant ValueOf(const ComPtr<IParameter>& parameter);
// The value's text as the platform converts it, empty when it has none.
QString ValueTextOf(const VARIANT& value);
// The parameter's display text (its ValueText), empty for a null text.
QString DisplayTextOf(const ComPtr<IParameter>& parameter);
// The channel the multiplexer is on, 0 when off or not a number.
int MuxChannel(const GridChannel& row);
LONG TransducerTypeOf(const GridChannel& row);

} // namespace tq::second_setup_program
