// The flight group records of a mission. Each record is reached through a
// pointer: the records read from a file stay in the one block they were read
// into, and a record put in later gets storage of its own. Putting a group in
// or taking one out then moves pointers, not the megabytes of records after
// it (a record is a few kilobytes, and a mission may hold 32,767).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bigbuffer.h"

namespace vessik {

class RecordTable {
public:
    explicit RecordTable(std::size_t recordSize) : size_(recordSize) {}
    // A copy holds its own records, in one block, in order.
    RecordTable(const RecordTable& other);
    RecordTable& operator=(const RecordTable& other);
    // Moving keeps every record where it is, so pointers stay valid.
    RecordTable(RecordTable&&) noexcept = default;
    RecordTable& operator=(RecordTable&&) noexcept = default;

    std::size_t count() const { return records_.size(); }
    std::size_t recordSize() const { return size_; }
    // A record about to be written: one a snapshot still reads is copied first.
    std::uint8_t* at(std::size_t i) {
        if (i < shared_.size() && shared_[i]) unshare(i);
        return records_[i];
    }
    const std::uint8_t* at(std::size_t i) const { return records_[i]; }

    // The records as they are now, as runs of bytes another thread may read
    // while this table is changed: the records stay shared until one is
    // written, which then gets a copy of its own. Costs the pointers, not
    // the records.
    struct Snapshot {
        std::vector<std::span<const std::uint8_t>> runs;
        std::vector<std::shared_ptr<const void>> keep;  // the storage the runs lie in
        std::shared_ptr<const void> token;              // while held, the records stay shared
    };
    Snapshot share() const;

    // Count records, contiguous in bytes (whose size is a multiple of the record size).
    void assign(std::span<const std::uint8_t> bytes);
    // Room for count records in one block, left uninitialised, to be read into.
    std::uint8_t* prepare(std::size_t count);
    void insert(std::size_t index, std::span<const std::uint8_t> record);
    void erase(std::size_t index);

    // The records in order as runs of adjacent bytes (one run for records
    // that were never moved), appended to out.
    void appendRuns(std::vector<std::span<const std::uint8_t>>& out) const;

private:
    void unshare(std::size_t i);

    std::size_t size_;
    std::vector<std::uint8_t*> records_;
    std::shared_ptr<ByteBuffer> block_ = std::make_shared<ByteBuffer>();  // the records read or copied in one go
    std::vector<std::shared_ptr<std::uint8_t[]>> added_;  // records put in one by one
    // Which records a snapshot may still read, and whether one still does.
    mutable std::vector<bool> shared_;
    mutable std::weak_ptr<const void> sharedWith_;
};

}  // namespace vessik
