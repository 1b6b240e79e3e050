/*
 * Keeps fixed-size records behind a vector of pointers, so that inserting or erasing one leaves
 * the bytes of the others in place. Filling the table, by copy or by assign, goes through prepare,
 * which lays out one block and resets the bookkeeping. share hands out the current runs and flags
 * every record as shared; the non-const at then calls unshare for a flagged record before it is
 * written.
 */
#include "records.h"

#include <algorithm>
#include <cstring>

namespace vessik {

RecordTable::RecordTable(const RecordTable& other) : size_(other.size_) { *this = other; }

RecordTable& RecordTable::operator=(const RecordTable& other) {
    if (this == &other) return *this;
    // Must come before prepare, which sizes the block by it.
    size_ = other.size_;
    std::uint8_t* p = prepare(other.count());
    // Goes by the pointers, not the other block: after inserts and erases only they give the
    // table's order.
    for (const std::uint8_t* r : other.records_) {
        std::memcpy(p, r, size_);
        p += size_;
    }
    return *this;
}

void RecordTable::assign(std::span<const std::uint8_t> bytes) {
    std::uint8_t* p = prepare(bytes.size() / size_);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), records_.size() * size_);
}

std::uint8_t* RecordTable::prepare(std::size_t count) {
    added_.clear();
    shared_.clear();
    // A snapshot may still read the old block: a new one, unless none does.
    if (!block_ || block_.use_count() > 1) block_ = std::make_shared<ByteBuffer>();
    // May move the bytes, so the record pointers are worked out only afterwards.
    block_->resize(count * size_);
    records_.resize(count);
    for (std::size_t i = 0; i < count; ++i) records_[i] = block_->data() + i * size_;
    return block_->data();
}

void RecordTable::insert(std::size_t index, std::span<const std::uint8_t> record) {
    std::shared_ptr<std::uint8_t[]> storage(new std::uint8_t[size_]);
    std::memcpy(storage.get(), record.data(), std::min(size_, record.size()));
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(index), storage.get());
    added_.push_back(std::move(storage));
    // When not empty, shared_ has one flag per record and must shift along with records_. The new
    // record is in no snapshot yet, hence false.
    if (!shared_.empty()) shared_.insert(shared_.begin() + static_cast<std::ptrdiff_t>(index), false);
}

RecordTable::Snapshot RecordTable::share() const {
    Snapshot s;
    appendRuns(s.runs);
    s.keep.reserve(added_.size() + 1);
    s.keep.push_back(block_);
    // The snapshot co-owns each added record, so erase or prepare here cannot free bytes its runs
    // point into.
    for (const auto& r : added_) s.keep.push_back(r);
    auto token = std::make_shared<int>(0);
    s.token = token;
    sharedWith_ = token;
    shared_.assign(records_.size(), true);
    return s;
}

void RecordTable::unshare(std::size_t i) {
    if (sharedWith_.expired()) {
        // No snapshot reads the records any more: nothing to copy.
        shared_.clear();
        return;
    }
    std::shared_ptr<std::uint8_t[]> own(new std::uint8_t[size_]);
    std::memcpy(own.get(), records_[i], size_);
    // Only the table's pointer changes; the old bytes stay as they were for whoever still reads
    // them.
    records_[i] = own.get();
    added_.push_back(std::move(own));
    shared_[i] = false;
}

void RecordTable::erase(std::size_t index) {
    // A record of its own goes with it; one in the block stays unused there
    // until the table is filled again.
    std::uint8_t* gone = records_[index];
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
    if (!shared_.empty()) shared_.erase(shared_.begin() + static_cast<std::ptrdiff_t>(index));
    const auto own = std::find_if(added_.begin(), added_.end(), [gone](const auto& r) { return r.get() == gone; });
    if (own != added_.end()) {
        // The order of added_ carries no meaning, so the last entry can fill the gap.
        std::swap(*own, added_.back());
        added_.pop_back();
    }
}

void RecordTable::appendRuns(std::vector<std::span<const std::uint8_t>>& out) const {
    const std::uint8_t* start = nullptr;
    std::size_t length = 0;
    for (const std::uint8_t* r : records_) {
        // With 100-byte records at block offsets 0, 100 and 200 and one inserted after the first,
        // this gives three runs: 100 bytes, the inserted 100, then 200.
        if (start && r == start + length) {
            length += size_;
            continue;
        }
        if (start) out.emplace_back(start, length);
        start = r;
        length = size_;
    }
    if (start) out.emplace_back(start, length);
}

}  // namespace vessik
