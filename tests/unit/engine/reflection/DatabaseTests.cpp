/*
 * Checks the run-time type records that the reflection database holds, using both small types made
 * for these tests and real engine and editor types. A fixture registers the small types once, and
 * the tests then look records up by type, hash or name and compare their properties, kinds,
 * parents and type-erased functions. The database is one store shared by the whole process, so a
 * record added during one test is still there in the next. Tests that count records therefore
 * measure against a size taken just before the lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/math/MathTypes.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "support/TestSupport.h"

namespace Probe
{
    struct Fields
    {
        float f;
        double d;
        bool b;
        char c;
        int i;
        std::int64_t i64;
        std::uint64_t u64;
        unsigned short us;
        std::string text;
        std::vector<int> list;
        MFMath::E_EasingFunctor easing;
        glm::vec2 v2;
        ECS::Tag* tagPointer;
    };
    // The virtual destructor makes this hierarchy polymorphic, so a cast down from a Base pointer
    // can tell a Derived from an Other at run time. The derivation test depends on that.
    struct Base
    {
        virtual ~Base() = default;
        int a = 0;
    };
    struct Derived : Base
    {
        int b = 0;
    };
    struct Other : Base
    {
    };
    // Given a type name below but no AutoTypeRegister call, so a typed lookup misses and still has
    // a name to put in the log.
    struct Unregistered
    {
    };
}
REFLECT_TYPE_NAME(struct, Probe::Fields)
REFLECT_TYPE_NAME(struct, Probe::Base)
REFLECT_TYPE_NAME(struct, Probe::Derived)
REFLECT_TYPE_NAME(struct, Probe::Other)
REFLECT_TYPE_NAME(struct, Probe::Unregistered)

using Reflection::Database;
using Reflection::Hashing::TypeHash;
using Reflection::TypeInfo;

namespace DatabaseTestsLocal
{
    // Fills the database with the probe types. SetUp calls this before each test, and the static
    // flag turns all calls after the first into no-ops, so the lists in the records are built by a
    // single pass.
    void RegisterProbes()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        // Properties are recorded in the order of these calls, and the first test picks some by
        // index: 4 is i, 8 is text, 9 is list and 12 is tagPointer. Inserting a property before
        // one of them shifts those indices, and any new property also needs a row in that test's
        // table. The third argument sets the group of text.
        Reflection::AutoTypeRegister<Probe::Fields>("ProbeFields")
            .AddProperty("f", &Probe::Fields::f)
            .AddProperty("d", &Probe::Fields::d)
            .AddProperty("b", &Probe::Fields::b)
            .AddProperty("c", &Probe::Fields::c)
            .AddProperty("i", &Probe::Fields::i)
            .AddProperty("i64", &Probe::Fields::i64)
            .AddProperty("u64", &Probe::Fields::u64)
            .AddProperty("us", &Probe::Fields::us)
            .AddProperty("text", &Probe::Fields::text, "Properties")
            .AddProperty("list", &Probe::Fields::list)
            .AddProperty("easing", &Probe::Fields::easing)
            .AddProperty("v2", &Probe::Fields::v2)
            .AddProperty("tagPointer", &Probe::Fields::tagPointer);
        // The base is named by its child first, then registered explicitly: the lists stay.
        Reflection::AutoTypeRegister<Probe::Derived>("ProbeDerived").AddParent<Probe::Base>();
        Reflection::AutoTypeRegister<Probe::Base>("ProbeBase").AddProperty("a", &Probe::Base::a);
        // Registered after ProbeDerived, which is why Base's children are expected as Derived
        // first and Other second.
        Reflection::AutoTypeRegister<Probe::Other>("ProbeOther").AddParent<Probe::Base>();
    }

    class ReflectionDatabase : public ::testing::Test
    {
    protected:
        void SetUp() override { RegisterProbes(); }
    };
}
using namespace DatabaseTestsLocal;

TEST_F(ReflectionDatabase, KindBitsOfEveryLeafType)
{
    const TypeInfo& fields = Database::GetType<Probe::Fields>();
    // One row for each property in registration order: its name and the kind bits of its type's
    // record. The number rows share 0x80, and the unsigned ones add 0x08 to the signed integer
    // value, as in 0x90 | 0x08 = 0x98. Both v2 and tagPointer have kind 0, so kind alone does not
    // tell a pointer from a plain structure.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"f", 0x82},  {"d", 0x82},    {"b", 0x8C},    {"c", 0x90},      {"i", 0x90},  {"i64", 0x90},
        {"u64", 0x98}, {"us", 0x98},  {"text", 0x40}, {"list", 0x20},   {"easing", 0x01}, {"v2", 0x00},
        {"tagPointer", 0x00},
    };
    // Stops the test on a mismatch, because the loop and the fixed indices after it would
    // otherwise read past the end of properties.
    ASSERT_EQ(fields.properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& property = fields.properties[i];
        EXPECT_EQ(property.name, expected[i].first);
        // A property stores just the hash of its type, so its kind takes a second lookup by that
        // id.
        EXPECT_EQ(Database::GetType(property.typeId).kind, expected[i].second) << property.name;
    }
    EXPECT_EQ(fields.properties[8].group, "Properties");
    EXPECT_EQ(fields.properties[4].offset, offsetof(Probe::Fields, i));
    EXPECT_EQ(fields.properties[9].offset, offsetof(Probe::Fields, list));

    // A pointer type has a record of its own, separate from that of the type it points to. The
    // isPointer flag marks it, and pointee holds the hash that leads on to the Tag record.
    const TypeInfo& pointer = Database::GetType(fields.properties[12].typeId);
    EXPECT_TRUE(fields.properties[12].isPointer);
    EXPECT_TRUE(pointer.isPointer);
    EXPECT_EQ(pointer.name, "ECS::Tag*");
    EXPECT_EQ(pointer.pointee, TypeHash<ECS::Tag>());

    // Leaf records carry only destroy; enumerations nothing at all.
    const TypeInfo& number = Database::GetType<float>();
    EXPECT_TRUE(number.destroy);
    // The operations are joined with ||, so a single one that is set on this record is enough to
    // fail the check.
    EXPECT_FALSE(number.elementAt || number.isA || number.castFromComponent || number.componentId);
    EXPECT_TRUE(number.constructors.empty());
    const TypeInfo& easing = Database::GetTypeByName("EasingType");
    EXPECT_FALSE(easing.destroy || easing.elementAt || easing.isA || easing.castFromComponent);
    EXPECT_EQ(easing.size, 4u);
    EXPECT_EQ(easing.kind, Reflection::Enum);
    ASSERT_EQ(easing.enumValues.size(), 2u);
    EXPECT_EQ(easing.enumValues[0].name, "Lerp");
    EXPECT_EQ(easing.enumValues[1].name, "EaseInOut");
    EXPECT_EQ(easing.enumValues[1].value, 1);

    const TypeInfo& text = Database::GetType<std::string>();
    // The element type is filled in for more than vectors: a string reports char, and vec2 reports
    // float although its kind is 0.
    EXPECT_EQ(text.elementType, TypeHash<char>());
    EXPECT_EQ(Database::GetType<glm::vec2>().elementType, TypeHash<float>());
}

TEST_F(ReflectionDatabase, SequenceOperations)
{
    // The record's functions work on a container through an untyped address, so the caller must
    // pass a pointer to the very type the record describes.
    const TypeInfo& list = Database::GetType<std::vector<int>>();
    EXPECT_EQ(list.elementType, TypeHash<int>());
    std::vector<int> values = {1, 2, 3};
    EXPECT_EQ(list.elementCount(&values), 3u);
    EXPECT_EQ(list.elementAt(&values, 1), &values[1]);
    // An index equal to the count is already out of range and gives null, not a past-the-end
    // address.
    EXPECT_EQ(list.elementAt(&values, 3), nullptr);
    list.erase(&values, 0);
    EXPECT_EQ(values, (std::vector<int>{2, 3}));
    // After the erase the list is {2, 3}. The default append adds a value-initialised int, 0, and
    // the copy append reads its value through a pointer, which gives {2, 3, 0, 7}.
    list.appendDefault(&values);
    const int seven = 7;
    list.appendCopy(&values, &seven);
    EXPECT_EQ(values, (std::vector<int>{2, 3, 0, 7}));
    list.resize(&values, 1);
    EXPECT_EQ(values, (std::vector<int>{2}));
    // Describes an element as if it were a property: it has no name or group, and its offset of 0
    // means that an element's own address is the address of the value.
    const Reflection::Property element = list.elementProperty();
    EXPECT_EQ(element.typeId, TypeHash<int>());
    EXPECT_TRUE(element.name.empty() && element.group.empty());
    EXPECT_EQ(element.offset, 0u);
    EXPECT_FALSE(element.isPointer);

    const TypeInfo& text = Database::GetType<std::string>();
    std::string s = "abc";
    text.resize(&s, 5);
    // The length is passed explicitly because a string built from the bare literal would end at
    // its first null character and lose the two that resize added.
    EXPECT_EQ(s, std::string("abc\0\0", 5));
    EXPECT_EQ(*static_cast<char*>(text.elementAt(&s, 1)), 'b');

    // Registers the vector type here so that the typed lookup on the next line does not depend on
    // some other code having done so.
    Reflection::RegisterImplicitly<std::vector<ECS::Component*>>();
    const TypeInfo& pointers = Database::GetType<std::vector<ECS::Component*>>();
    EXPECT_TRUE(pointers.elementProperty().isPointer);
}

TEST_F(ReflectionDatabase, LookupsByIdNameAndType)
{
    // The short display name, the qualified name, the hash and the C++ type must all lead to one
    // record. Addresses are compared, so an equal copy would not pass.
    const TypeInfo& byDisplay = Database::GetTypeByName("Range_float");
    const TypeInfo& byQualified = Database::GetTypeByName("MFMath::Range<float>");
    EXPECT_EQ(&byDisplay, &byQualified);
    EXPECT_EQ(&Database::GetType(TypeHash<MFMath::Range<float>>()), &byDisplay);
    EXPECT_EQ(&Database::GetType<MFMath::Range<float>>(), &byDisplay);

    // Lookups by name or by raw id throw on a miss and leave the database at its old size, unlike
    // the typed lookup tested next.
    const std::size_t before = Database::Get().size();
    try
    {
        Database::GetTypeByName("No Such Type");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& e)
    {
        // Caught by the base class to compare the message text; the check by id below pins the
        // exception type instead.
        EXPECT_STREQ(e.what(), "Reflected Type Not Found");
    }
    EXPECT_THROW(Database::GetType(0x1234u), Reflection::TypeNotFound);
    EXPECT_EQ(Database::Get().size(), before);
}

TEST_F(ReflectionDatabase, TypedMissLogsAndAddsTheEmptyRecordOnce)
{
    // The empty record is stored under id 0 and outlives the test that caused it. If an earlier
    // miss in this process has already added it, the size must not grow here; otherwise it grows
    // by exactly one.
    const bool hadEmpty = Database::Get().contains(0);
    const std::size_t before = Database::Get().size();
    TestSupport::LogCapture log;
    const TypeInfo& missing = Database::GetType<Probe::Unregistered>();
    EXPECT_TRUE(log.Contains("[Error]: Reflected Type (\"Probe::Unregistered\") Not Found"));
    EXPECT_TRUE(missing.name.empty());
    EXPECT_EQ(missing.id, 0u);
    EXPECT_TRUE(missing.properties.empty());
    EXPECT_EQ(Database::Get().size(), before + (hadEmpty ? 0 : 1));
    // A second miss reuses the same empty record, so the count stays where the first one left it.
    Database::GetType<Probe::Unregistered>();
    EXPECT_EQ(Database::Get().size(), before + (hadEmpty ? 0 : 1));
}

TEST_F(ReflectionDatabase, ParentsChildrenAndDerivation)
{
    const TypeInfo& base = Database::GetType<Probe::Base>();
    EXPECT_EQ(base.name, "ProbeBase");
    EXPECT_TRUE(base.explicitlyRegistered);
    // Both children were recorded by AddParent calls, the first of them before Base had its own
    // registration. That registration must add to the record and keep the list.
    EXPECT_EQ(base.children,
              (std::vector<std::uint64_t>{TypeHash<Probe::Derived>(), TypeHash<Probe::Other>()}));
    ASSERT_EQ(base.properties.size(), 1u);

    const TypeInfo& derived = Database::GetType<Probe::Derived>();
    EXPECT_EQ(derived.parents, (std::vector<std::uint64_t>{TypeHash<Probe::Base>()}));
    EXPECT_TRUE(derived.IsDerivedFrom<Probe::Base>());
    // A type counts as derived from itself, whereas the relation does not hold from parent to
    // child.
    EXPECT_TRUE(derived.IsDerivedFrom<Probe::Derived>());
    EXPECT_FALSE(base.IsDerivedFrom<Probe::Derived>());

    Probe::Derived d;
    Probe::Other o;
    // castFromParent takes the address of the Base part and checks the real object: it yields the
    // Derived for d, and null for o, which shares the parent but is another type.
    EXPECT_EQ(derived.castFromParent(static_cast<Probe::Base*>(&d)), &d);
    EXPECT_EQ(derived.castFromParent(static_cast<Probe::Base*>(&o)), nullptr);

    // An implicit registration after the explicit one changes nothing.
    Reflection::RegisterImplicitly<glm::vec2>();
    EXPECT_EQ(Database::GetType<glm::vec2>().name, "vec2");
}

TEST_F(ReflectionDatabase, ComponentTypes)
{
    const TypeInfo& component = Database::GetTypeByName("Component");
    EXPECT_EQ(&component, &Database::GetTypeByName("ECS::Component"));
    EXPECT_EQ(component.name, "Component");
    // Children in registration order, whatever other component types sit between them.
    const auto position = [&](std::uint64_t id) {
        return std::find(component.children.begin(), component.children.end(), id) - component.children.begin();
    };
    // The lambda returns the size of the list for an id that is not found. As the last comparison
    // proves Transform is present, the two strict ones before it prove the same for Tag and
    // NameComponent.
    EXPECT_LT(position(TypeHash<ECS::NameComponent>()), position(TypeHash<ECS::Tag>()));
    EXPECT_LT(position(TypeHash<ECS::Tag>()), position(TypeHash<ECS::Transform>()));
    EXPECT_LT(position(TypeHash<ECS::Transform>()), static_cast<std::ptrdiff_t>(component.children.size()));

    EXPECT_TRUE(component.IsDerivedFrom<ECS::Component>());
    EXPECT_TRUE(Database::GetTypeByName("Tag").IsDerivedFrom<ECS::Component>());
    EXPECT_FALSE(Database::GetType<float>().IsDerivedFrom<ECS::Component>());
    // A pointer to a component has its own record and does not inherit the ancestry of the type it
    // points to.
    EXPECT_FALSE(Database::GetType<ECS::Tag*>().IsDerivedFrom<ECS::Component>());

    const TypeInfo& tag = Database::GetTypeByName("Tag");
    const TypeInfo& transform = Database::GetTypeByName("Transform");
    ECS::Tag t;
    ECS::Transform x;
    // isA and castFromComponent look at the actual object: a Transform passed to the Tag record
    // gives false and null, while the Component record accepts it as one of its derived types.
    EXPECT_TRUE(tag.isA(&t));
    EXPECT_FALSE(tag.isA(&x));
    EXPECT_EQ(tag.castFromComponent(&t), &t);
    EXPECT_EQ(tag.castFromComponent(&x), nullptr);
    EXPECT_TRUE(component.isA(&x));
    // The ids are pinned as exact numbers, so a change in how component types are numbered shows
    // up here.
    EXPECT_EQ(transform.componentId(), 0);
    EXPECT_EQ(tag.componentId(), 1);
    EXPECT_EQ(Database::GetTypeByName("NameComponent").componentId(), 16);
    EXPECT_EQ(component.componentId(), 21);

    ASSERT_EQ(tag.properties.size(), 1u);
    EXPECT_EQ(tag.properties[0].name, "text");
    EXPECT_EQ(tag.properties[0].typeId, TypeHash<std::string>());
    EXPECT_EQ(Database::GetTypeByName("NameComponent").properties[0].name, "name");

    std::vector<std::string> names;
    // Name and group are joined into one string so that a single comparison covers order, names
    // and groups together.
    for (const auto& property : transform.properties)
        names.push_back(property.name + "/" + property.group);
    EXPECT_EQ(names, (std::vector<std::string>{"position/Default", "scale/Default", "rotation/Default",
                                               "parent/Default", "globalPosition/Readonly", "globalScale/Readonly",
                                               "globalRotation/Readonly"}));
    // Index 3 is parent, which is held as an entity id and not as a pointer.
    EXPECT_EQ(transform.properties[3].typeId, TypeHash<EntityID>());
}

TEST_F(ReflectionDatabase, EntityIdRecord)
{
    const TypeInfo& record = Database::GetTypeByName("EntityID");
    ASSERT_EQ(record.properties.size(), 1u);
    EXPECT_EQ(record.properties[0].name, "Id");
    EXPECT_EQ(Database::GetType(record.properties[0].typeId).name, "unsigned __int64");
    EXPECT_EQ(record.properties[0].offset, 0u);
    EXPECT_EQ(record.properties[0].group, "Default");
    ASSERT_FALSE(record.constructors.empty());
    alignas(EntityID) unsigned char storage[sizeof(EntityID)];
    // The storage is cleared first, so the set upper 32 bits checked below can only come from the
    // constructor; the lower 32 bits are zero either way.
    std::fill(std::begin(storage), std::end(storage), 0);
    record.constructors[0](storage);
    EXPECT_EQ(reinterpret_cast<EntityID*>(storage)->Id, 0xFFFFFFFF00000000ull);
}

TEST_F(ReflectionDatabase, EditorRegistrationsLinkedIntoTheGame)
{
    const TypeInfo& preferences = Database::GetTypeByName("EditorPreferences");
    std::vector<std::string> names;
    for (const auto& property : preferences.properties)
        names.push_back(property.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Theme", "AutosaveInterval", "OpenAssets"}));
    // Index 2 is OpenAssets, the last name in the list above.
    EXPECT_EQ(Database::GetType(preferences.properties[2].typeId).kind, Reflection::Sequence);
    ASSERT_EQ(preferences.constructors.size(), 1u);

    const TypeInfo& theme = Database::GetTypeByName("EditorColorTheme");
    ASSERT_EQ(theme.enumValues.size(), 2u);
    EXPECT_EQ(theme.enumValues[1].name, "Dark");
    EXPECT_EQ(theme.enumValues[1].value, 1);

    const TypeInfo& view = Database::GetTypeByName("TextureView");
    ASSERT_EQ(view.properties.size(), 1u);
    EXPECT_EQ(view.properties[0].name, "Texture");
    EXPECT_TRUE(view.properties[0].isPointer);
    EXPECT_EQ(Database::GetType(view.properties[0].typeId).name, "Texture*");
    // The single property is a pointer, and the record's size shows that the view holds nothing
    // besides it.
    EXPECT_EQ(view.size, sizeof(void*));
}
