// The property protocol's machinery: a concrete class describes its
// parameters once, as a table of TPropertyDesc entries (name, type code, and
// the typed getter and setter it goes through), and derives from
// TObject3D_Properties<Class, Base>, which answers the protocol's operations
// from that table. Values cross the void* buffer with memcpy, so the caller's
// buffer needs no particular alignment.
#ifndef TORVANE_SCENE_OBJECT3D_PROPERTIES_H
#define TORVANE_SCENE_OBJECT3D_PROPERTIES_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>

#include "foundation/zk_types.h"
#include "scene/object3d.h"

namespace torvane::scene {

// The C++ type of the value each property type code carries.
template <unsigned int Code>
struct TPropertyValue;
template <>
struct TPropertyValue<PROP_TYPE_BOOL> {
    using Type = uint32_t;
};
template <>
struct TPropertyValue<PROP_TYPE_UINT> {
    using Type = uint32_t;
};
template <>
struct TPropertyValue<PROP_TYPE_FLOAT> {
    using Type = float;
};
template <>
struct TPropertyValue<PROP_TYPE_DOUBLE> {
    using Type = double;
};
template <>
struct TPropertyValue<PROP_TYPE_VEC3D_F64> {
    using Type = _ZK_VEC3D_F64;
};

// One parameter of class T.
template <class T>
struct TPropertyDesc {
    const char16_t* Name;
    unsigned int Type;
    void (*Read)(const T& obj, void* out);
    void (*Write)(T& obj, const void* in);
};

// The table entry of a parameter of type Code read by Getter and written by
// Setter, member functions of T or a base of T. A getter either returns the
// value or writes it through a pointer argument; a setter takes the value or
// a pointer to it.
template <class T, unsigned int Code, auto Getter, auto Setter>
constexpr TPropertyDesc<T> MakeProperty(const char16_t* name) {
    using V = typename TPropertyValue<Code>::Type;
    return TPropertyDesc<T>{name, Code,
                            [](const T& obj, void* out) {
                                V value{};
                                if constexpr (std::is_invocable_v<decltype(Getter), const T&>) {
                                    value = static_cast<V>(std::invoke(Getter, obj));
                                } else {
                                    std::invoke(Getter, obj, &value);
                                }
                                std::memcpy(out, &value, sizeof value);
                            },
                            [](T& obj, const void* in) {
                                V value;
                                std::memcpy(&value, in, sizeof value);
                                if constexpr (std::is_invocable_v<decltype(Setter), T&, V>) {
                                    std::invoke(Setter, obj, value);
                                } else {
                                    std::invoke(Setter, obj, &value);
                                }
                            }};
}

// Implements the protocol of Derived, whose static PropertyTable() returns
// its table, between Base and Derived in the class tree (the primitives'
// headers name it torvane::scene::TObject3D_Properties).
template <class Derived, class Base>
class TObject3D_Properties : public Base {
public:
    using Base::Base;

    unsigned int Property_GetNumProperties() const override {
        return static_cast<unsigned int>(Derived::PropertyTable().size());
    }
    unsigned int Property_GetType(unsigned int i) const override {
        const TPropertyDesc<Derived>* d = Find(i);
        return d != nullptr ? d->Type : PROP_TYPE_NONE;
    }
    std::u16string Property_GetName(unsigned int i) const override {
        const TPropertyDesc<Derived>* d = Find(i);
        return d != nullptr ? std::u16string(d->Name) : std::u16string();
    }
    void* Property_GetValue(unsigned int i, void* p) const override {
        const TPropertyDesc<Derived>* d = Find(i);
        if (d == nullptr || p == nullptr) return nullptr;
        d->Read(static_cast<const Derived&>(*this), p);
        return p;
    }
    unsigned int Property_SetValue(unsigned int i, const void* p) override {
        const TPropertyDesc<Derived>* d = Find(i);
        if (d == nullptr || p == nullptr) return 0;
        d->Write(static_cast<Derived&>(*this), p);
        return 1;
    }

private:
    static const TPropertyDesc<Derived>* Find(unsigned int i) {
        const std::span<const TPropertyDesc<Derived>> table = Derived::PropertyTable();
        return i < table.size() ? &table[i] : nullptr;
    }
};

} // namespace torvane::scene

#endif
