#pragma once

// The record blocks both engines hand out, over the family's record types (same fields,
// each family's own namespace). Each builder throws std::bad_alloc after it freed what it
// built, so that the caller's guard reports it.

#include "link/pigeon_hole.h"

#include "com/bstr.h"
#include "com/result.h"
#include "com/taskmem.h"
#include "com/types.h"
#include "line/answer_grammar.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tq::link {

// One amplifier-information record per mailbox: E_FAIL without any.
template <class Info, class FreeInfos>
HRESULT BuildAmplifierInfos(const std::vector<std::shared_ptr<CPigeonHole>>& all, LONG* count,
                            Info** out, FreeInfos freeInfos) {
    if (all.empty()) {
        return E_FAIL;
    }
    auto* block = static_cast<Info*>(CoTaskMemAlloc(sizeof(Info) * all.size()));
    if (block == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(static_cast<void*>(block), 0, sizeof(Info) * all.size());
    try {
        for (std::size_t i = 0; i < all.size(); ++i) {
            block[i].online = all[i]->IsOnline();
            block[i].id = all[i]->GetId();
            block[i].type = SysAllocStringUtf8(all[i]->GetIdent());
            if (block[i].type == nullptr) {
                throw std::bad_alloc();
            }
        }
    } catch (...) {
        freeInfos(block, static_cast<LONG>(all.size()));
        throw;
    }
    *count = static_cast<LONG>(all.size());
    *out = block;
    return S_OK;
}

// Takes every stored answer of the mailbox and parses it into a block of capacity records
// (parse as the family's ParseAnswer; rejected(line) for each answer the parser refused).
// E_FAIL when nothing was stored or nothing was usable (no block goes out then, so a
// caller that frees only on success loses nothing); S_FALSE when some answers were not.
template <class Answer, class Parse, class FreeAnswers, class Rejected>
HRESULT BuildQueryAnswers(CPigeonHole& hole, std::int32_t capacity, Parse parse,
                          FreeAnswers freeAnswers, Rejected rejected, LONG* count, Answer** out) {
    const std::int32_t stored = hole.GetAnswerCount();
    if (stored == 0) {
        return E_FAIL;
    }
    auto* block = static_cast<Answer*>(CoTaskMemAlloc(sizeof(Answer) * capacity));
    if (block == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(static_cast<void*>(block), 0, sizeof(Answer) * capacity);
    std::int32_t records = 0;
    std::int32_t unusable = 0;
    try {
        std::vector<std::string> lines;
        for (std::int32_t i = 0; i < stored; ++i) {
            lines.push_back(hole.GetNextAnswer());
        }
        for (const std::string& line : lines) {
            if (line.empty()) {
                ++unusable;
                continue;
            }
            if (parse(line, block, capacity, &records) != line::LineResult::Accepted) {
                ++unusable;
                rejected(line);
            }
        }
    } catch (...) {
        freeAnswers(block, records);
        throw;
    }
    if (unusable == stored) {
        freeAnswers(block, records);
        return E_FAIL;
    }
    *count = records;
    *out = block;
    return unusable == 0 ? S_OK : S_FALSE;
}

} // namespace tq::link
