#pragma once
// The English texts of the window: category names, parameter labels,
// descriptions, value words and a few messages, keyed by TextId (plus a few
// printer status codes). Built once, read-only afterwards.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "params/text_ids.h"

namespace prn {

class TextCatalogue {
  public:
    // Builds the catalogue at once.
    TextCatalogue();

    // Empties the map, then inserts every built-in entry (an insert never
    // replaces an entry that is already there).
    void Build();

    // The text of key, or nullptr when the catalogue has no entry for it.
    const std::string* Find(int32_t key) const;
    // The text of key; the empty text when there is no entry.
    const std::string& Text(int32_t key) const;

    size_t Size() const { return entries_.size(); }
    const std::map<int32_t, std::string>& Entries() const { return entries_; }

  private:
    std::map<int32_t, std::string> entries_;
};

}  // namespace prn
