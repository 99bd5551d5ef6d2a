#include "display/CachedMap.h"

namespace halvorn {

// Every slot starts out holding 0.0 and its true byte, so a lookup never needs a separate "filled" flag.
CachedMap::CachedMap(const Stretch::Curve& curve)
    : m_curve(curve), m_keys(std::size_t{1} << SlotBits, std::bit_cast<std::uint64_t>(0.0)),
      m_bytes(std::size_t{1} << SlotBits, Stretch::Map(curve, 0.0)) {}

} // namespace halvorn
