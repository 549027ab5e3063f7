// File: ravel-fft/internal/memory/memory.h
//
// 64-byte aligned, zero-filled owning buffers for twiddle tables and FFT
// scratch. SIMD kernels rely on the alignment for their loads.
//
//   memory::AlignedBuffer<Complex64> tw = memory::AllocAlignedComplex64(n);
//   std::span<const Complex64> view = tw;   // spans convert implicitly
//
// An AlignedBuffer is move-only; its view stays valid as long as the buffer
// lives (the buffer is both the view and its backing storage). Allocation
// happens only when a buffer is made (never on the transform path); a failed
// allocation throws std::bad_alloc. Not thread-safe beyond what a plain array
// is: concurrent reads are fine.
#ifndef RAVEL_FFT_INTERNAL_MEMORY_MEMORY_H_
#define RAVEL_FFT_INTERNAL_MEMORY_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "ravel-fft/internal/fftypes/fftypes.h"

namespace ravel::fft::memory {

// kAlignment: the byte alignment of every AlignedBuffer's first element.
inline constexpr std::size_t kAlignment = 64;

// AlignedBuffer<T>: n value-initialised (zero) elements whose first element
// lies on a 64-byte boundary. Empty buffers hold no storage (data() is null).
template <class T>
class AlignedBuffer {
  static_assert(std::is_trivially_copyable_v<T> &&
                    std::is_trivially_destructible_v<T>,
                "AlignedBuffer holds plain values only");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  AlignedBuffer() = default;

  // AlignedBuffer(n): n zero elements; n of 0 or less gives an empty buffer.
  explicit AlignedBuffer(std::int64_t n) {
    if (n <= 0) return;
    if (static_cast<std::uint64_t>(n) >
        std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_alloc();
    }
    const std::size_t count = static_cast<std::size_t>(n);
    void* raw =
        ::operator new (count * sizeof(T), std::align_val_t{kAlignment});
    data_ = static_cast<T*>(raw);
    std::uninitialized_value_construct_n(data_, count);
    size_ = count;
  }

  AlignedBuffer(AlignedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}

  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  ~AlignedBuffer() { Release(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

 private:
  void Release() {
    if (data_ != nullptr) {
      ::operator delete (data_, std::align_val_t{kAlignment});
      data_ = nullptr;
      size_ = 0;
    }
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// AllocAligned<T>(n): an AlignedBuffer of n zero elements (empty for n <= 0).
// Every element type gets the alignment, the complex types included.
template <class T>
AlignedBuffer<T> AllocAligned(std::int64_t n) {
  return AlignedBuffer<T>(n);
}

// AllocAlignedComplex64(n), AllocAlignedComplex128(n): the two precisions,
// usable as plain function pointers (e.g. as an allocator argument).
AlignedBuffer<fftypes::Complex64> AllocAlignedComplex64(std::int64_t n);
AlignedBuffer<fftypes::Complex128> AllocAlignedComplex128(std::int64_t n);

}  // namespace ravel::fft::memory

#endif  // RAVEL_FFT_INTERNAL_MEMORY_MEMORY_H_
