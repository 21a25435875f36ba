#include "wire.hpp"

#include <cmath>
#include <cstring>

namespace bc {

bool Reader::take(std::size_t n) {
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
  std::uint64_t lo = u32();
  std::uint64_t hi = u32();
  std::uint64_t bits = lo | hi << 32;
  double v;
  std::memcpy(&v, &bits, 8);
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
  std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return s;
}

std::vector<std::int32_t> Reader::i32s() {
  std::uint32_t n = count(4);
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

std::vector<std::string> Reader::strs() {
  // Each string takes at least its 4-byte length.
  std::uint32_t n = count(4);
  std::vector<std::string> v;
  v.reserve(n);
  for (std::uint32_t i = 0; i < n && ok_; ++i) v.emplace_back(str());
  return v;
}

void Writer::u32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  out_.insert(out_.end(), b, b + 4);
}

void Writer::f32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  u32(bits);
}

void Writer::f64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  u32(static_cast<std::uint32_t>(bits));
  u32(static_cast<std::uint32_t>(bits >> 32));
}

void Writer::str(std::string_view s) {
  u32(static_cast<std::uint32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
}

void Writer::i32s(const std::vector<std::int32_t>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (auto x : v) i32(x);
}

void Writer::u32s(const std::vector<std::uint32_t>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (auto x : v) u32(x);
}

void Writer::f32s(const std::vector<float>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (auto x : v) f32(x);
}

void Writer::f64s(const std::vector<double>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (auto x : v) f64(x);
}

void Writer::blob(const std::vector<std::uint8_t>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  out_.insert(out_.end(), v.begin(), v.end());
}

void Writer::strs(const std::vector<std::string>& v) {
  u32(static_cast<std::uint32_t>(v.size()));
  for (const auto& s : v) str(s);
}

}  // namespace bc
