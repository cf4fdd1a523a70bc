#pragma once

#include "ledger/entry_draft.h"

#include <string>

namespace vestamor::testing {

// What a draft holds and how far it is with it, in a word: none, new, amending or shown.
inline std::string StageWord(const EntryDraft& draft) {
    if (!draft.hasEntry())
        return "none";
    switch (draft.stage()) {
    case EntryStage::New:
        return "new";
    case EntryStage::Amending:
        return "amending";
    case EntryStage::Shown:
        break;
    }
    return "shown";
}

}  // namespace vestamor::testing
