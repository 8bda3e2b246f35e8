// A number in an atom or an option, read as the framework's wrapper reads one:
// its numeric types at their exact sizes, anything else no number.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace Velk::Lv2
{
struct NumberTypes
{
    LV2_URID atomBool = 0, atomInt = 0, atomLong = 0, atomFloat = 0, atomDouble = 0;

    void mapNumbers(const LV2_URID_Map& m)
    {
        const auto id = [&m](const char* uri) { return m.map(m.handle, uri); };
        atomBool = id(LV2_ATOM__Bool);
        atomInt = id(LV2_ATOM__Int);
        atomLong = id(LV2_ATOM__Long);
        atomFloat = id(LV2_ATOM__Float);
        atomDouble = id(LV2_ATOM__Double);
    }
};

template <typename T> std::optional<double> numberAs(uint64_t size, const void* body)
{
    if (size != sizeof(T))
        return std::nullopt;
    T v;
    std::memcpy(&v, body, sizeof v);
    return (double)v;
}

inline std::optional<double> readNumber(LV2_URID type, uint64_t size, const void* body, const NumberTypes& t)
{
    if (body == nullptr || type == 0)
        return std::nullopt;
    if (type == t.atomBool || type == t.atomInt)
        return numberAs<int32_t>(size, body);
    if (type == t.atomLong)
        return numberAs<int64_t>(size, body);
    if (type == t.atomFloat)
        return numberAs<float>(size, body);
    if (type == t.atomDouble)
        return numberAs<double>(size, body);
    return std::nullopt;
}
} // namespace Velk::Lv2
