#pragma once
// The parameters of each category and the categories of the two modes:
// fixed tables that say what the list shows, which items can be edited and
// which setting blocks hold their values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/port.h"
#include "params/blocks.h"
#include "params/text_ids.h"

namespace prn {

enum class EditKind : int32_t {
    ReadOnly = 0,  // shown "R"
    Typed = 1,     // typed into a text box
    Chosen = 2,    // chosen from a list
};

struct ParamItem {
    TextId label = 0;
    TextId description = 0;
    EditKind editKind = EditKind::ReadOnly;
    BlockMask blockMask = 0;
};

inline constexpr size_t kMaxItems = 25;
inline constexpr size_t kSlotCount = 18;
inline constexpr size_t kMaxCategories = 13;

struct ItemTable {
    std::array<ParamItem, kMaxItems> items{};
    size_t count = 0;

    std::span<const ParamItem> Items() const { return {items.data(), count}; }
};

struct ItemTables {
    bool serverMode = false;
    std::array<ItemTable, kSlotCount> slots{};
    // Category label ids in tree order.
    std::array<TextId, kMaxCategories> categoryIds{};
    size_t categoryCount = 0;
    // Category index -> slot (-1: none); indexes below mappedCount are set.
    std::array<int, kMaxCategories> categoryTables{};
    size_t mappedCount = 0;
    // OR of the block masks of every item placed in any slot.
    BlockMask fullMask = 0;

    // The item table of a category index, nullptr when none is mapped.
    const ItemTable* TableFor(size_t categoryIndex) const;
    // The category label id of an index, 0 when the index has no category.
    TextId CategoryId(size_t categoryIndex) const;
};

// Builds the tables of a mode. portKind is the kind the spooler check found
// for the queue's port: on a port of the maker's TCP/IP port monitor
// (Network) the address items are read-only; any other kind, including a
// failed check, leaves them editable.
ItemTables BuildItemTables(bool serverMode, PortKind portKind);

// True when the item's blocks meet the failed blocks: the item is hidden.
inline bool IsHidden(const ParamItem& item, BlockMask failedBlocks) {
    return (item.blockMask & failedBlocks) != 0;
}

// The blocks an item's value lives in (its mask without the after-write
// action bits).
inline BlockMask ValueBlocks(const ParamItem& item) {
    return item.blockMask & ~(bits::RestartAfterWrite | bits::EscIAfterWrite);
}

}  // namespace prn
