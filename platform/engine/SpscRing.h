#pragma once
// A fixed ring for one producer thread and one consumer thread. Neither side locks or
// allocates; the storage is made once in the constructor.
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine {

template <typename T>
class SpscRing {
public:
    // capacity is rounded up to a power of two.
    explicit SpscRing(size_t capacity) {
        size_t size = 1;
        while (size < capacity) size <<= 1;
        items_.resize(size);
        mask_ = size - 1;
    }

    size_t capacity() const { return items_.size(); }

    // Producer side.
    size_t writable() const {
        return items_.size() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }
    bool push(const T& item) { return push(&item, 1) == 1; }
    size_t push(const T* items, size_t count) {
        size_t head = head_.load(std::memory_order_relaxed);
        size_t room = items_.size() - (head - tail_.load(std::memory_order_acquire));
        if (count > room) count = room;
        for (size_t i = 0; i < count; ++i) items_[(head + i) & mask_] = items[i];
        head_.store(head + count, std::memory_order_release);
        return count;
    }

    // Consumer side.
    size_t readable() const { return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed); }
    bool pop(T& item) { return pop(&item, 1) == 1; }
    size_t pop(T* items, size_t count) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        size_t ready = head_.load(std::memory_order_acquire) - tail;
        if (count > ready) count = ready;
        for (size_t i = 0; i < count; ++i) items[i] = items_[(tail + i) & mask_];
        tail_.store(tail + count, std::memory_order_release);
        return count;
    }

private:
    std::vector<T> items_;
    size_t mask_ = 0;
    // Apart, so the two threads do not share a cache line.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace engine
