/*
 * Reads and writes the binary records: fixed-width little-endian numbers, and arrays and strings
 * that start with a 32-bit count. On the reading side everything passes through take() or count(),
 * which check the remaining bytes before pos_ moves; the first failure clears ok_ for good, so a
 * caller can read a whole record and check once at the end. On the writing side grow() extends the
 * output and the put helpers fill the new bytes.
 */
#include "wire.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace bc {

bool Reader::take(std::size_t n) {
  // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could.
  if (!ok_ || size_ - pos_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

std::uint8_t Reader::u8() {
  if (!take(1)) return 0;
  return data_[pos_++];
}

std::uint32_t Reader::u32() {
  if (!take(4)) return 0;
  const std::uint8_t* p = data_ + pos_;
  pos_ += 4;
  // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would reach
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float Reader::f32() {
  std::uint32_t bits = u32();
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

double Reader::f64() {
  // The low half comes first, and separate statements fix the order of the two reads.
  std::uint64_t lo = u32();
  std::uint64_t hi = u32();
  std::uint64_t bits = lo | hi << 32;
  double v;
  std::memcpy(&v, &bits, 8);
  // If only the low half was there, the half-built value is dropped for zero.
  return ok_ ? v : 0.0;
}

double Reader::fin() {
  double v = f64();
  if (!std::isfinite(v)) {
    ok_ = false;
    return 0.0;
  }
  return v;
}

std::uint32_t Reader::count(std::size_t width) {
  std::uint32_t n = u32();
  // The count is checked against what is left before anything is reserved,
  // so a lying count cannot ask for a huge allocation.
  if (!ok_ || (width > 0 && n > (size_ - pos_) / width)) {
    ok_ = false;
    return 0;
  }
  return n;
}

std::string_view Reader::str() {
  std::uint32_t n = count(1);
  if (!ok_) return {};
  // The view points into the record's own bytes, so it must not outlive them.
  std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return s;
}

std::vector<std::int32_t> Reader::i32s() {
  std::uint32_t n = count(4);
  // A failed count gives 0 and so an empty vector; otherwise count() has already made sure that
  // each element is there.
  std::vector<std::int32_t> v(n);
  for (auto& x : v) x = i32();
  return v;
}

std::vector<std::uint32_t> Reader::u32s() {
  std::uint32_t n = count(4);
  std::vector<std::uint32_t> v(n);
  for (auto& x : v) x = u32();
  return v;
}

std::vector<float> Reader::f32s() {
  std::uint32_t n = count(4);
  std::vector<float> v(n);
  for (auto& x : v) x = f32();
  return v;
}

std::vector<double> Reader::f64s() {
  std::uint32_t n = count(8);
  std::vector<double> v(n);
  for (auto& x : v) x = f64();
  return v;
}

std::vector<std::uint8_t> Reader::blob() {
  std::uint32_t n = count(1);
  std::vector<std::uint8_t> v(data_ + pos_, data_ + pos_ + (ok_ ? n : 0));
  pos_ += ok_ ? n : 0;
  return v;
}

const std::uint8_t* Reader::array(std::size_t width, std::uint32_t& n) {
  n = count(width);
  if (!ok_) {
    n = 0;
    return nullptr;
  }
  const std::uint8_t* at = data_ + pos_;
  pos_ += static_cast<std::size_t>(n) * width;
  return at;
}

std::vector<std::string> Reader::strs() {
  // Each string takes at least its 4-byte length.
  std::uint32_t n = count(4);
  std::vector<std::string> v;
  v.reserve(n);
  // A string that runs short ends the loop but still adds an empty entry, so the result counts
  // only if ok() holds.
  for (std::uint32_t i = 0; i < n && ok_; ++i) v.emplace_back(str());
  return v;
}

namespace {

// Little-endian: one store where the machine is little-endian (the module
// and every native build here), byte by byte elsewhere.
void put32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
}

std::uint32_t bits32(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

void put64(std::uint8_t* p, double v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    put32(p, static_cast<std::uint32_t>(b));
    put32(p + 4, static_cast<std::uint32_t>(b >> 32));
  }
}

}  // namespace

std::uint8_t* Writer::grow(std::size_t n) {
  std::size_t at = out_.size();
  // resize may move the buffer, so the returned pointer holds only until the next grow().
  out_.resize(at + n);
  return out_.data() + at;
}

void Writer::u32(std::uint32_t v) { put32(grow(4), v); }

void Writer::f32(float v) { put32(grow(4), bits32(v)); }

void Writer::f64(double v) { put64(grow(8), v); }

void Writer::str(std::string_view s) {
  // The string "abc" takes 7 bytes: the length 3 in four bytes, then the text without a
  // terminator.
  std::uint8_t* p = grow(4 + s.size());
  put32(p, static_cast<std::uint32_t>(s.size()));
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!s.empty()) std::memcpy(p + 4, s.data(), s.size());
}

void Writer::i32s(const std::vector<std::int32_t>& v) {
  std::uint8_t* p = grow(4 + 4 * v.size());
  put32(p, static_cast<std::uint32_t>(v.size()));
  // The cast keeps the bits: -1 is written as four 0xFF bytes, and Reader::i32 casts it back.
  for (std::size_t i = 0; i < v.size(); ++i) put32(p + 4 + 4 * i, static_cast<std::uint32_t>(v[i]));
}

void Writer::u32s(const std::vector<std::uint32_t>& v) {
  std::uint8_t* p = grow(4 + 4 * v.size());
  put32(p, static_cast<std::uint32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) put32(p + 4 + 4 * i, v[i]);
}

// The four bytes at `at` must already have been written; nothing grows here.
void Writer::u32_at(std::size_t at, std::uint32_t v) { put32(out_.data() + at, v); }

void Writer::f32s(const float* v, std::size_t n) {
  std::uint8_t* p = grow(4 + 4 * n);
  put32(p, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) put32(p + 4 + 4 * i, bits32(v[i]));
}

void Writer::f32s(const std::vector<float>& v) { f32s(v.data(), v.size()); }

void Writer::f64s(const std::vector<double>& v) {
  std::uint8_t* p = grow(4 + 8 * v.size());
  put32(p, static_cast<std::uint32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) put64(p + 4 + 8 * i, v[i]);
}

void Writer::blob(const std::vector<std::uint8_t>& v) {
  std::uint8_t* p = grow(4 + v.size());
  put32(p, static_cast<std::uint32_t>(v.size()));
  if (!v.empty()) std::memcpy(p + 4, v.data(), v.size());
}

void Writer::strs(const std::vector<std::string>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (const auto& s : v) str(s);
}

}  // namespace bc
