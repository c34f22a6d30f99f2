// A set of the options of a record: the bits of one enum class of option values, kept in the
// enum's own width so that a record keeps its layout.
#pragma once

#include <type_traits>

namespace install {

template <class Option>
class OptionSet {
    static_assert(std::is_enum_v<Option>);
    using Bits = std::underlying_type_t<Option>;

  public:
    constexpr OptionSet() = default;
    constexpr OptionSet(Option option) : bits_(static_cast<Bits>(option)) {}

    constexpr bool has(Option option) const { return (bits_ & static_cast<Bits>(option)) != 0; }
    constexpr bool hasAny(OptionSet options) const { return (bits_ & options.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr Bits bits() const { return bits_; }

    constexpr OptionSet& operator|=(OptionSet other) {
        bits_ = static_cast<Bits>(bits_ | other.bits_);
        return *this;
    }
    friend constexpr OptionSet operator|(OptionSet a, OptionSet b) { return a |= b; }
    constexpr bool operator==(const OptionSet&) const = default;

  private:
    Bits bits_ = 0;
};

// Says that an enum class is a set of option bits, so that its values combine with |.
template <class Option>
struct IsOptionEnum : std::false_type {};

template <class Option>
requires IsOptionEnum<Option>::value constexpr OptionSet<Option> operator|(Option a, Option b) {
    return OptionSet<Option>(a) | OptionSet<Option>(b);
}

}  // namespace install
