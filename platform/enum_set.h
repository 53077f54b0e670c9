#pragma once
// A set over an enumeration whose values count 0, 1, 2, ...: what a
// component's options, conditions and buttons are (each value in or out),
// written as a list of its members: {btPlay, btStop}.
#include <cstdint>
#include <initializer_list>

namespace plat {

template <class E> class EnumSet {
  public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members) {
        for (E m : members)
            bits_ |= bit(m);
    }
    constexpr bool contains(E m) const { return (bits_ & bit(m)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    friend constexpr bool operator==(EnumSet, EnumSet) = default;
    // The members in both.
    friend constexpr EnumSet operator&(EnumSet a, EnumSet b) {
        a.bits_ &= b.bits_;
        return a;
    }

  private:
    static constexpr uint32_t bit(E m) { return uint32_t{1} << static_cast<unsigned>(m); }
    uint32_t bits_ = 0;
};

} // namespace plat
