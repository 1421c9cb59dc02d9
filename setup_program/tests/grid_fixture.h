#pragma once

// The document with its three grid views on the fake model: a port with three amplifiers of
// four channels, a dictionary that gives some keywords display texts, and the views shown at
// a size where every cell can be painted.

#include "document_fixture.h"

#include "setup_program/amp_grid_list_view.h"

#include <QApplication>
#include <QImage>

namespace tq::setup_program::testing {

// The helpers are public: the tests' tables of cases call them.
class GridTest : public DocumentTest {
public:
    void SetUp() override {
        root->dictionary = MakeFake<FakeDictionary>();
        root->dictionary->texts = {{"C1", "Charge"},    {"P1", "Piezo"},    {"S_4MA", "4 mA"},
                                   {"pC", "pC/g"},      {"mVpC", "mV/pC"},  {"TEDS", "Teds"},
                                   {"F_0_1", "0.1 Hz"}, {"F_10K", "10 kHz"}};
        MakeDocument();
        AddProbedPort(3, 3, 100);
    }

    FakeAmplifier& FakeAmp(std::size_t amp) { return *root->ports.at(3)->amplifiers.at(amp); }
    FakeChannel& FakeChan(std::size_t amp, std::size_t channel) {
        return *FakeAmp(amp).channels.at(channel);
    }
    FakeParameter& ChannelParameter(const std::string& name, std::size_t amp = 0,
                                    std::size_t channel = 0) {
        return *FakeChan(amp, channel).parameters[name];
    }
    FakeParameter& TransducerParameter(const std::string& name, std::size_t amp = 0,
                                       std::size_t channel = 0) {
        return *FakeChan(amp, channel).transducer->parameters[name];
    }

    // Shows the amplifiers in all three grids, as the show command does.
    void Show(std::initializer_list<std::size_t> amps) {
        for (std::size_t amp : amps) {
            for (CAmpGridListView* view : Views())
                view->GetListCtrl().InsertAmplifierRows(AmpItem(amp));
        }
    }
    std::vector<CAmpGridListView*> Views() const {
        return {ampGrid.get(), tranGrid.get(), testGrid.get()};
    }

    // The grid of a view laid out on the screen, painted as it would be shown.
    static QImage Painted(CAmpGridListView& view) {
        if (!view.isVisible()) {
            view.resize(3000, 400);
            view.show();
        }
        QApplication::processEvents();
        return view.GetListCtrl().viewport()->grab().toImage();
    }
    static QString CellText(const CAmpGridListView& view, int row, int code) {
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        return grid.GetItemText(row, grid.FindCodeColumn(code));
    }
    static QRect Cell(const CAmpGridListView& view, int row, int code) {
        const CAmpGridListCtrl& grid = view.GetListCtrl();
        return grid.GetCellRect(row, grid.FindCodeColumn(code));
    }
};

} // namespace tq::setup_program::testing
