#pragma once

// A grid view standing in for both grids of the second program: it keeps the rows shown, in
// order, as the document asks.

#include "second_setup_program/items.h"
#include "second_setup_program/link_view.h"
#include "second_setup_program/program_views.h"

#include "window_classes/document.h"

#include <cstdlib>
#include <vector>

namespace tq::second_setup_program::testing {

// A grid view that keeps the rows shown, in order, and what it was told to rewrite.
class RowsGrid final : public window_classes::CView,
                       public ProgramView,
                       public AmplifierRows,
                       public AmplifierRowsRefresh {
public:
    RowsGrid(window_classes::CDocument* doc, int kind) : CView(doc), kind_(kind) {}
    int ViewKind() const override { return kind_; }
    void InsertAmplifierRows(CCondAmp& amplifier, int) override {
        amplifier.m_nFirstRow = static_cast<int>(rows.size()) * 16;
        rows.push_back(&amplifier);
        if (int* shown = ShownCounterOf(amplifier.m_pParent)) {
            ++*shown;
        }
    }
    bool RemoveAmplifierRows(int firstRow) override {
        if (firstRow < 0 || firstRow % 16 != 0 || firstRow / 16 >= static_cast<int>(rows.size())) {
            return false;
        }
        const auto it = rows.begin() + firstRow / 16;
        (*it)->m_nFirstRow = -1;
        if (int* shown = ShownCounterOf((*it)->m_pParent)) {
            --*shown;
        }
        rows.erase(it);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            rows[k]->m_nFirstRow = static_cast<int>(k) * 16;
        }
        return true;
    }
    window_classes::GridColumnSet& Columns() override { std::abort(); }
    void ApplyColumnChoices() override {}
    void RebuildColumns() override {}
    void RefreshAmplifierRows(CCondAmp& amplifier) override { refreshed.push_back(&amplifier); }
    void OnUpdate(window_classes::CView*, int hint, window_classes::CObject* item) override {
        if (hint == HINT_FILE_SAVED) {
            savedCells.push_back(dynamic_cast<CAmpChan*>(item));
        }
    }

    std::vector<CCondAmp*> rows;
    std::vector<CCondAmp*> refreshed;
    std::vector<CAmpChan*> savedCells; // the channels whose file-name cell is rewritten

private:
    int kind_;
};

} // namespace tq::second_setup_program::testing
