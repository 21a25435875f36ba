// Little-endian records without padding, the format of every request and
// reply. The reader never reads past its end: a short or malformed record
// makes it fail, and every later read yields zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bc {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t u8();
  bool boolean() { return u8() != 0; }
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32();
  double f64();
  // An f64 that must be finite; anything else fails the record.
  double fin();
  std::string_view str();
  std::vector<std::int32_t> i32s();
  std::vector<std::uint32_t> u32s();
  std::vector<float> f32s();
  std::vector<double> f64s();
  std::vector<std::uint8_t> blob();
  std::vector<std::string> strs();
  // The bytes of an array of `width`-byte elements where they lie (no
  // copy), with its element count; null when the record is short.
  const std::uint8_t* array(std::size_t width, std::uint32_t& n);

  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  // Bytes not read yet (0 once the record failed).
  std::size_t left() const { return ok_ ? size_ - pos_ : 0; }
  // The whole record was read and nothing is left over.
  bool done() const { return ok_ && pos_ == size_; }

 private:
  // Room for n more bytes, or the record fails.
  bool take(std::size_t n);
  // Element count of an array whose elements are `width` bytes each.
  std::uint32_t count(std::size_t width);

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) { out_.clear(); }

  void u8(std::uint8_t v) { *grow(1) = v; }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v);
  void f64(double v);
  void str(std::string_view s);
  void f32s(const float* v, std::size_t n);
  void i32s(const std::vector<std::int32_t>& v);
  void u32s(const std::vector<std::uint32_t>& v);
  void f32s(const std::vector<float>& v);
  void f64s(const std::vector<double>& v);
  void blob(const std::vector<std::uint8_t>& v);
  void strs(const std::vector<std::string>& v);

  std::size_t size() const { return out_.size(); }
  // Overwrites the u32 written at byte `at` (a length known only later).
  void u32_at(std::size_t at, std::uint32_t v);

 private:
  // n more bytes at the end, to be filled in.
  std::uint8_t* grow(std::size_t n);

  std::vector<std::uint8_t>& out_;
};

}  // namespace bc
