/*
 * Pins the exact text of type names and the hashes made from them, which serve as type ids in the
 * reflection database. Small types are given names through the macros at file scope, then the
 * tests compare hash values, a table of qualified names and the names used by the component
 * registry. Names are compared as literal strings, so they have to come out the same whatever the
 * compiler calls a type itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/Component.h"
#include "engine/ecs/Transform.h"
#include "engine/math/MathTypes.h"
#include "engine/reflection/TypeName.h"

namespace Probe
{
    enum Plain : std::int32_t
    {
        A
    };
    enum class Scoped : std::int32_t
    {
        B
    };
    struct Node
    {
    };
    class Decorator
    {
    };
}
// The first argument is the keyword that can appear in the name. For an enum it shows even when
// the type stands alone, as in "enum Probe::Plain"; the PLAIN form takes no keyword, so Scoped is
// just "Probe::Scoped". For a struct or class it shows when the type is a template argument.
REFLECT_TYPE_NAME(enum, Probe::Plain)
REFLECT_TYPE_NAME_PLAIN(Probe::Scoped)
REFLECT_TYPE_NAME(struct, Probe::Node)
REFLECT_TYPE_NAME(class, Probe::Decorator)

using Reflection::Hashing::HashString;
using Reflection::Hashing::TypeHash;
using Reflection::Hashing::WrappedTypeName;

TEST(TypeName, HashMixesEveryByteSignExtended)
{
    EXPECT_EQ(HashString(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(HashString("int"), 0xbf836b4501827f7eull);
    // Bytes of 0x80 and above enter as negative signed bytes.
    EXPECT_EQ(HashString("\xc3\xa9t\xe9"), 0xba35e6ad753b05a2ull);
    // The byte 0xC3 is -61 as a signed char and widens with all its upper bits set, so a hash that
    // read bytes as unsigned would give another value here while still agreeing on plain ASCII
    // such as "int".
    EXPECT_EQ(HashString("caf\xc3\xa9"), 0x06932c3a734afb41ull);
    // Ties the id of a type to its name: if the text of a name changes, so does the id under which
    // its record is found.
    EXPECT_EQ(TypeHash<int>(), HashString("int"));
}

TEST(TypeName, QualifiedNamesAreTheFixedStrings)
{
    struct Case
    {
        // A view that owns no characters, so the name it refers to must outlive the table.
        std::string_view actual;
        std::string expected;
    };
    // The rows show a few rules. A struct or class keyword is dropped from the outermost type but
    // kept inside template arguments. A pointer is written "Node*" on its own and "struct
    // ECS::Component *" inside a list, and two closing brackets in a row are parted by a space.
    // The 64-bit integers share one name by size and sign, even where std::int64_t and long long
    // are distinct types.
    const std::vector<Case> cases = {
        {WrappedTypeName<float>(), "float"},
        {WrappedTypeName<double>(), "double"},
        {WrappedTypeName<int>(), "int"},
        {WrappedTypeName<bool>(), "bool"},
        {WrappedTypeName<char>(), "char"},
        {WrappedTypeName<unsigned short>(), "unsigned short"},
        {WrappedTypeName<std::int64_t>(), "__int64"},
        {WrappedTypeName<long long>(), "__int64"},
        {WrappedTypeName<std::uint64_t>(), "unsigned __int64"},
        {WrappedTypeName<std::size_t>(), "unsigned __int64"},
        {WrappedTypeName<unsigned long long>(), "unsigned __int64"},
        {WrappedTypeName<std::string>(),
         "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"},
        {WrappedTypeName<std::vector<Probe::Decorator>>(),
         "std::vector<class Probe::Decorator,class std::allocator<class Probe::Decorator> >"},
        {WrappedTypeName<std::vector<ECS::Component*>>(),
         "std::vector<struct ECS::Component *,class std::allocator<struct ECS::Component *> >"},
        {WrappedTypeName<std::vector<std::int64_t>>(), "std::vector<__int64,class std::allocator<__int64> >"},
        {WrappedTypeName<std::vector<std::string>>(),
         "std::vector<class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >,"
         "class std::allocator<class std::basic_string<char,struct std::char_traits<char>,class "
         "std::allocator<char> > > >"},
        {WrappedTypeName<ECS::Component*>(), "ECS::Component*"},
        {WrappedTypeName<Probe::Node*>(), "Probe::Node*"},
        {WrappedTypeName<ECS::Transform>(), "ECS::Transform"},
        {WrappedTypeName<Probe::Plain>(), "enum Probe::Plain"},
        {WrappedTypeName<Probe::Scoped>(), "Probe::Scoped"},
        {WrappedTypeName<MFMath::E_EasingFunctor>(), "enum MFMath::E_EasingFunctor"},
        {WrappedTypeName<glm::vec2>(), "glm::vec<2,float,0>"},
        {WrappedTypeName<glm::vec3>(), "glm::vec<3,float,0>"},
        {WrappedTypeName<glm::vec4>(), "glm::vec<4,float,0>"},
        {WrappedTypeName<glm::ivec2>(), "glm::vec<2,int,0>"},
        {WrappedTypeName<std::vector<glm::vec2>>(),
         "std::vector<struct glm::vec<2,float,0>,class std::allocator<struct glm::vec<2,float,0> > >"},
        {WrappedTypeName<MFMath::Range<float>>(), "MFMath::Range<float>"},
        {WrappedTypeName<MFMath::Range<std::uint64_t>>(), "MFMath::Range<unsigned __int64>"},
        {WrappedTypeName<MFMath::Range<glm::vec2>>(), "MFMath::Range<struct glm::vec<2,float,0> >"},
        {WrappedTypeName<MFMath::Interpolator<glm::vec4>>(), "MFMath::Interpolator<struct glm::vec<4,float,0> >"},
        {WrappedTypeName<MFMath::SimpleAnimCurve<double>>(), "MFMath::SimpleAnimCurve<double>"},
        {WrappedTypeName<EntityID>(), "EntityID"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(TypeName, ComponentRegistryNameIsTheTextAfterTheKeyword)
{
    // No keyword appears in front of the component names, and float, which has none to drop, comes
    // back whole.
    EXPECT_EQ(internal::GetTypeNameHelper<ECS::Transform>::GetTypeName(), "ECS::Transform");
    EXPECT_EQ(internal::GetTypeNameHelper<ECS::Component>::GetTypeName(), "ECS::Component");
    EXPECT_EQ(internal::GetTypeNameHelper<float>::GetTypeName(), "float");
}
