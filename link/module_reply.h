#pragma once
// What the network module sends back, read from the bytes alone: the records
// of a discovery, which may arrive in pieces, and the status reply. No socket
// here, so the tests and the fuzz targets reach them directly.

#include <cstddef>
#include <cstdint>

#include "link/module.h"

namespace prn {

// Puts the 36-byte records of a discovery together from its datagrams.
class ModuleRecordAssembler {
  public:
    enum class Step {
        Partial,   // kept; the record still misses bytes
        Complete,  // the record is in Record(); the next one starts empty
        Invalid,   // larger than what was missing: the discovery ends
    };

    // Bytes still missing from the current record (1 to 36): the most a
    // datagram may bring.
    size_t Missing() const { return kModuleRecordSize - have_; }

    // Takes one datagram of `length` bytes (its whole length, as received
    // with MSG_TRUNC). Only when length <= Missing() are its bytes read.
    Step Add(const uint8_t* datagram, size_t length);

    // The last record completed.
    const ModuleRecord& Record() const { return record_; }

  private:
    ModuleRecord area_{};
    ModuleRecord record_{};
    size_t have_ = 0;
};

// Reads a status reply of `length` bytes: its status data are bytes 3 up to
// the second-to-last; at most 40 of them, and at most outCapacity, are copied
// to out (which may be null). Returns the data length the printer announced
// that way: length - 4, or 0 for a reply under 4 bytes.
int ReadModuleStatus(const uint8_t* datagram, size_t length, uint8_t* out, size_t outCapacity);

}  // namespace prn
