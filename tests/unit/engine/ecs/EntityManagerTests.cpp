/*
 * Checks the entity world: how ids are issued and recycled, how components are attached, released
 * and looked up, how views walk the records, and how whole worlds are copied or appended. Most
 * tests build a local EntityManager, so they share no world; the append test works on the
 * fixture's active world instead. Expected ids are written out as numbers, so creation and
 * destruction order inside a test matters. Counted supplies a destruction total, Visit turns a
 * view into a comparable list, and Populate and Mutate drive two worlds through the same random
 * changes so that a view can be compared with a plain record walk.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "support/ActiveWorld.h"
#include "support/TestSupport.h"

namespace Probe
{
    // Counts its destructions, to see which operations release components.
    struct Counted : ECS::Component
    {
        // Any Counted that dies adds one, so a stray temporary or a double release would show up
        // in the totals too.
        ~Counted() { ++destroyed; }
        // One counter for the whole process: a test that reads it has to set it to zero first.
        static inline int destroyed = 0;
    };
}
REFLECT_TYPE_NAME(struct, Probe::Counted)

namespace
{
    // Walks the world without changing it, so the result is the plain set of entities holding both
    // a Transform and a Tag, in the order the view yields them.
    std::vector<EntityID> Visit(EntityManager& world)
    {
        std::vector<EntityID> ids;
        for (EntityID id : ECS::View<ECS::Transform, ECS::Tag>(world))
            ids.push_back(id);
        return ids;
    }
}

TEST(EntityManager, IdsReuseTheOldestFreedIndexWithANewVersion)
{
    EntityManager world;
    const EntityID a = world.CreateEntity(), b = world.CreateEntity(), c = world.CreateEntity();
    // The index sits in the high 32 bits and the version in the low 32, so the second entity,
    // index 1 at version 0, is 0x100000000.
    EXPECT_EQ(a.Id, 0x0ull);
    EXPECT_EQ(b.Id, 0x100000000ull);
    EXPECT_EQ(c.Id, 0x200000000ull);

    world.DestroyEntity(b);
    EXPECT_FALSE(world.IsLive(b));
    const EntityID d = world.CreateEntity();
    // Index 1 again, now at version 1. The changed low half is what tells d apart from the stale
    // b.
    EXPECT_EQ(d.Id, 0x100000001ull);
    // The stale id is dead for every operation.
    EXPECT_EQ(world.GetComponentSlot(b, 1), nullptr);
    EXPECT_EQ(EntityManager::AddComponent<ECS::Tag>(world, b), nullptr);
    // b and d share index 1, so a destroy that looked at the index alone would kill d here.
    world.DestroyEntity(b);
    EXPECT_TRUE(world.IsLive(d));

    world.DestroyEntity(c);
    world.DestroyEntity(a);
    world.DestroyEntity(a); // twice: nothing more
    world.DestroyEntity(EntityID::Invalid());
    // Index 2 was freed before index 0, so they come back in that order, each at version 1. The
    // third creation finds no free index and appends index 3 at version 0; had the second destroy
    // of a queued index 0 again, it would have been handed out twice.
    EXPECT_EQ(world.CreateEntity().Id, 0x200000001ull);
    EXPECT_EQ(world.CreateEntity().Id, 0x000000001ull);
    EXPECT_EQ(world.CreateEntity().Id, 0x300000000ull);
    EXPECT_EQ(world.Records().size(), 4u);
}

TEST(EntityManager, AWorldHoldsAtMost4096Entities)
{
    EntityManager world;
    EntityID last;
    for (std::uint32_t i = 0; i < EntityManager::MaxEntities; ++i)
        last = world.CreateEntity();
    EXPECT_EQ(last.Index(), 4095u);
    // Component storage has to reach the very last index, not just the record list.
    EXPECT_NE(EntityManager::AddComponent<ECS::Tag>(world, last), nullptr);

    TestSupport::LogCapture log;
    // At the limit, creation reports one message and returns an invalid id, so callers must check
    // the result.
    EXPECT_FALSE(world.CreateEntity().IsValid());
    EXPECT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(world.Records().size(), 4096u);

    world.DestroyEntity(last);
    // A full world still recycles: freeing one entity makes room for exactly that index.
    EXPECT_EQ(world.CreateEntity().Index(), 4095u);

    // Copies stop at the limit too.
    EntityManager full(world);
    // The copy constructor has already filled this world with 4096 records, so a second copy finds
    // no room and must leave the count alone.
    full.CopyEntitiesFrom(world);
    EXPECT_EQ(full.Records().size(), 4096u);
}

TEST(EntityManager, ComponentIdsComeFromTheFixedTable)
{
    // These numbers are fixed because other code, such as the raw slot and mask checks in these
    // tests, uses them directly. Changing the table breaks those literals as well.
    EXPECT_EQ(ECS::GetComponentInfo<ECS::Transform>().id, 0);
    EXPECT_EQ(ECS::GetComponentInfo<ECS::Transform>().name, "ECS::Transform");
    EXPECT_EQ(ECS::GetComponentInfo<ECS::Tag>().id, 1);
    EXPECT_EQ(ECS::GetComponentInfo<ECS::NameComponent>().id, 16);
    EXPECT_EQ(ECS::GetComponentInfo<ECS::Component>().id, 21);
    const int counted = ECS::GetComponentInfo<Probe::Counted>().id;
    // A type outside the table gets a number after the fixed ones, which end at 21. Only the lower
    // bound is checked, since the exact id depends on what else has been registered; it must then
    // stay the same on every lookup.
    EXPECT_GE(counted, 22);
    EXPECT_EQ(ECS::GetComponentInfo<Probe::Counted>().id, counted);
    EXPECT_EQ(ECS::ComponentRegistry::Get(counted).name, "Probe::Counted");
    EXPECT_EQ(ECS::ComponentRegistry::Get(counted).size, sizeof(Probe::Counted));

    TestSupport::LogCapture log;
    // Ids count up from 0, so the count itself is the first id with no entry. Looking it up gives
    // a placeholder and an error in the log rather than an exception.
    const int past = static_cast<int>(ECS::ComponentRegistry::Count());
    const ECS::ComponentInfo empty = ECS::ComponentRegistry::Get(past);
    EXPECT_EQ(empty.id, -1);
    EXPECT_EQ(empty.name, "NULL");
    EXPECT_EQ(empty.alignment, 8u);
    EXPECT_TRUE(log.Contains("[Error]: Component ID {" + std::to_string(past) + "} not in registry."));

    EntityManager world;
    const EntityID id = world.CreateEntity();
    try
    {
        // The component mask has 32 bits, 0 to 31, so 32 is the first position outside it. Unlike
        // the registry lookup above, this throws.
        world.HasComponent(id, 32);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid bitset position");
    }
}

TEST(EntityManager, ComponentAccessAndOwnerWarnings)
{
    EntityManager world;
    const EntityID a = world.CreateEntity(), b = world.CreateEntity();
    ECS::Tag* tag = EntityManager::AddComponent<ECS::Tag>(world, a);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->owner, a);
    EXPECT_TRUE(EntityManager::HasComponent<ECS::Tag>(world, a));

    TestSupport::LogCapture log;
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, b), nullptr);
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(world, a), nullptr);
    // Index 0 is live, but at version 0, so version 7 names no entity. A missing component and a
    // stale id both give null without a log line.
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, EntityID::Make(0, 7)), nullptr);
    EXPECT_TRUE(log.Texts().empty());

    tag->owner = b;
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, a), tag);
    EXPECT_EQ(world.GetComponent(a, 1, false), tag);
    // A wrong owner is only warned about; the component is still returned. The ids print as plain
    // decimals: b is index 1, or 1 shifted left by 32, which is 4294967296. The exact list also
    // proves that the lookup with false as its last argument logged nothing.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "[Warning]: EntityGetComponent<ECS::Tag>: The owner of the target component "
                               "(4294967296) does not match with target owner ({0})."}));
    tag->owner = EntityID::Invalid();
    EXPECT_EQ(world.GetComponent(a, 1, true), tag);
    EXPECT_TRUE(log.Contains("[Warning]: EntityGetComponent<ECS::Tag>: Target component has no owner."));

    // Adding over a live component replaces it with a fresh default one.
    tag->owner = a;
    tag->text = "Enemy";
    ECS::Tag* again = EntityManager::AddComponent<ECS::Tag>(world, a);
    // The replacement lives in the same slot, so a pointer taken earlier stays usable but now sees
    // the fresh component.
    EXPECT_EQ(again, tag);
    EXPECT_TRUE(again->text.empty());
}

TEST(EntityManager, DestroyRemoveAndReleaseRunTheDestroyOperation)
{
    Probe::Counted::destroyed = 0;
    {
        EntityManager world;
        const EntityID a = world.CreateEntity(), b = world.CreateEntity(), c = world.CreateEntity();
        for (EntityID id : {a, b, c})
            EntityManager::AddComponent<Probe::Counted>(world, id);
        world.DestroyEntity(a);
        EXPECT_EQ(Probe::Counted::destroyed, 1);

        const int counted = ECS::ComponentId<Probe::Counted>();
        world.RemoveComponent(b, counted);
        EXPECT_EQ(Probe::Counted::destroyed, 2);
        EXPECT_FALSE(world.HasComponent(b, counted));
        // The slot can still be reached after removal, so a non-null slot does not mean the
        // component is attached; the mask and the invalid owner say that.
        EXPECT_FALSE(static_cast<ECS::Component*>(world.GetComponentSlot(b, counted))->owner.IsValid());
        world.RemoveComponent(b, counted); // nothing left to remove
        EXPECT_EQ(Probe::Counted::destroyed, 2);
    }
    // A released world releases what is still attached.
    EXPECT_EQ(Probe::Counted::destroyed, 3);
}

TEST(EntityManager, ViewsVisitMatchingLiveEntitiesInIndexOrder)
{
    EntityManager world;
    std::vector<EntityID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(world.CreateEntity());
    EntityManager::AddComponent<ECS::Transform>(world, ids[0]);
    for (int i : {1, 2, 4})
    {
        EntityManager::AddComponent<ECS::Transform>(world, ids[i]);
        EntityManager::AddComponent<ECS::Tag>(world, ids[i]);
    }
    world.DestroyEntity(ids[1]);
    // Entity 0 lacks a Tag, 3 has nothing and 1 is destroyed, which leaves 2 and 4.
    EXPECT_EQ(Visit(world), (std::vector<EntityID>{ids[2], ids[4]}));
    const ECS::View<ECS::Transform, ECS::Tag> view(world);
    EXPECT_EQ(view.Get<ECS::Tag>(ids[4]), EntityGetComponent<ECS::Tag>(world, ids[4]));
    EXPECT_EQ(view.Get<ECS::Transform>(ids[2]), EntityGetComponent<ECS::Transform>(world, ids[2]));

    // A slot revived ahead of the iteration is visited; records appended meanwhile are not.
    int visited = 0;
    for (EntityID id : ECS::View<>(world))
    {
        (void)id;
        ++visited;
        world.CreateEntity();
    }
    // Four entities are live at the start. The first creation revives index 1 while the walk is at
    // index 0, so it is met as the fifth; the other four creations append, taking the records from
    // 5 to 9.
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(world.Records().size(), 9u);
}

namespace
{
    // Adds, removes, destroys and creates at random, as systems do while walking a view.
    void Mutate(EntityManager& world, std::mt19937& random)
    {
        // The world must hold at least one record, or the modulo below divides by zero. Two worlds
        // stay in step only while their record counts match, because the count decides which
        // target a given random number picks.
        const auto count = static_cast<std::uint32_t>(world.Records().size());
        // The record picked may belong to a destroyed entity, so the operations below are also
        // tried on entities that are gone.
        const EntityID target = world.Records()[random() % count].id;
        switch (random() % 6)
        {
        case 0:
            EntityManager::AddComponent<ECS::Tag>(world, target);
            break;
        case 1:
            world.RemoveComponent(target, ECS::ComponentId<ECS::Tag>());
            break;
        case 2:
            world.RemoveComponent(target, ECS::ComponentId<ECS::Transform>());
            break;
        case 3:
            world.DestroyEntity(target);
            break;
        case 4:
            // The new entity may take a freed index ahead of the walk, where it must be visited,
            // or be appended beyond the end, where it must not.
            EntityManager::AddComponent<ECS::Transform>(world, world.CreateEntity());
            break;
        default:
            EntityManager::AddComponent<ECS::Transform>(world, target);
            break;
        }
    }

    // Entity i has a Transform, and a Tag when i % tagEvery == 0.
    void Populate(EntityManager& world, int count, int tagEvery)
    {
        for (int i = 0; i < count; ++i)
        {
            const EntityID id = world.CreateEntity();
            EntityManager::AddComponent<ECS::Transform>(world, id);
            if (i % tagEvery == 0)
                EntityManager::AddComponent<ECS::Tag>(world, id);
        }
    }
}

// A view finds the entities a walk over every record would find, step by step, while the walk
// changes the world: whichever type is rarer, and in a world moved to another owner.
TEST(EntityManager, ViewsSeeChangesDuringTheWalkAsARecordWalkWould)
{
    // With 300 entities these give 300, 100 and 8 tags, so the Tag goes from as common as the
    // Transform to much rarer.
    const int tagEveries[] = {1, 3, 40};
    for (int tagEvery : tagEveries)
    {
        SCOPED_TRACE(tagEvery);
        EntityManager recordWalked, populated;
        Populate(recordWalked, 300, tagEvery);
        Populate(populated, 300, tagEvery);
        // The view is tried on a moved-into world, so whatever it relies on to find entities has
        // to survive the move.
        EntityManager viewed(std::move(populated));

        const std::uint32_t both =
            EntityManager::MaskBit(ECS::ComponentId<ECS::Transform>()) | EntityManager::MaskBit(ECS::ComponentId<ECS::Tag>());
        std::vector<EntityID> expected;
        std::mt19937 random(tagEvery);
        // Taken before the walk, so records appended by the mutations are left out, just as a view
        // leaves them out.
        const auto end = static_cast<std::uint32_t>(recordWalked.Records().size());
        for (std::uint32_t i = 0; i < end; ++i)
        {
            if ((recordWalked.Records()[i].mask & both) != both)
                continue;
            // The id is noted before the mutations, which may destroy this very entity. Records
            // are looked up by index each time, since the list can grow during the walk.
            expected.push_back(recordWalked.Records()[i].id);
            Mutate(recordWalked, random);
            Mutate(recordWalked, random);
        }

        std::vector<EntityID> visited;
        // The same seed replays the same mutations. One wrong or missed visit shifts every later
        // draw, so the two lists soon part.
        random.seed(tagEvery);
        for (EntityID id : ECS::View<ECS::Transform, ECS::Tag>(viewed))
        {
            visited.push_back(id);
            Mutate(viewed, random);
            Mutate(viewed, random);
        }
        EXPECT_EQ(visited, expected);
        // Keeps the comparison from passing on nearly empty lists.
        EXPECT_GT(expected.size(), 3u);
        EXPECT_EQ(Visit(viewed), Visit(recordWalked));
    }
}

TEST(EntityManager, CopiesKeepOneEntityPerRecord)
{
    EntityManager source;
    const EntityID a = source.CreateEntity(), b = source.CreateEntity(), c = source.CreateEntity();
    EntityManager::AddComponent<ECS::NameComponent>(source, a)->name = "First";
    EntityManager::AddComponent<ECS::Tag>(source, b)->text = "Gone";
    EntityManager::AddComponent<ECS::Tag>(source, c)->text = "Enemy";
    source.DestroyEntity(b);

    EntityManager copy(source);
    ASSERT_EQ(copy.Records().size(), 3u);
    // The destroyed b still takes up a record in the copy, as a live entity with no components, so
    // that c stays at index 2.
    EXPECT_EQ(copy.Records()[1].mask, 0u);
    EXPECT_TRUE(copy.IsLive(copy.Records()[1].id));
    const EntityID copiedC = copy.Records()[2].id;
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(copy, copiedC)->text, "Enemy");
    // The owner has to be rewritten to the copy's own id, or lookups in the copy would warn about
    // a mismatch.
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(copy, copiedC)->owner, copiedC);
    EntityGetComponent<ECS::NameComponent>(copy, copy.Records()[0].id)->name = "Changed";
    EXPECT_EQ(EntityGetComponent<ECS::NameComponent>(source, a)->name, "First");

    // Assignment empties the target first; its freed slots are reused oldest first.
    EntityManager target;
    for (int i = 0; i < 4; ++i)
        EntityManager::AddComponent<ECS::Tag>(target, target.CreateEntity());
    target = source;
    EXPECT_EQ(target.Records().size(), 4u);
    int live = 0;
    for (EntityID id : ECS::View<>(target))
    {
        (void)id;
        ++live;
    }
    EXPECT_EQ(live, 3);
    // Slot 2 was used once before the assignment, so c's copy carries version 1.
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(target, EntityID::Make(2, 1))->text, "Enemy");
}

TEST_F(ActiveWorldTest, AppendAndFindByName)
{
    EntityManager source;
    const EntityID a = source.CreateEntity(), b = source.CreateEntity(), c = source.CreateEntity();
    EntityManager::AddComponent<ECS::NameComponent>(source, a)->name = "Player";
    EntityManager::AddComponent<ECS::NameComponent>(source, c)->name = "Player";
    source.DestroyEntity(b);

    const std::vector<EntityID> appended = EntityManager::AppendToActive(source);
    // Unlike a copy, appending skips the destroyed record: three records give two ids.
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(EntityGetComponent<ECS::NameComponent>(world, appended[1])->owner, appended[1]);

    const EntityID found = EntityManager::FindEntityByName("Player");
    // With two entities of the same name, the one with the lower index is found. The order of the
    // returned ids is not taken for granted.
    EXPECT_EQ(found, appended[0].Index() < appended[1].Index() ? appended[0] : appended[1]);
    // Names match whole and by case: neither a lower-case spelling nor a prefix will do.
    EXPECT_FALSE(EntityManager::FindEntityByName("player").IsValid());
    EXPECT_FALSE(EntityManager::FindEntityByName("Playe").IsValid());

    EntityManager::Destroy(found);
    EXPECT_FALSE(world.IsLive(found));
}

TEST(EntityManager, InstantiatingCopiesOwnComponentsThenMissingBaseOnes)
{
    ECS::Transform own, base;
    own.position = {1, 2, 3};
    base.position = {9, 9, 9};
    ECS::Tag baseTag;
    baseTag.text = "FromBase";
    ECS::NameComponent listedName;
    listedName.name = "Listed";

    EntityManager world;
    const std::vector<ECS::Component*> baseComponents = {&base, &baseTag};
    const EntityID id = world.InstantiateComponents("Player", {&own}, &baseComponents);
    // Bits 0, 1 and 16 are the Transform, Tag and NameComponent. The Transform is in both lists,
    // and the entity's own one wins over the base's; the Tag comes from the base, and the name
    // from the first argument.
    EXPECT_EQ(world.Records()[id.Index()].mask, (1u << 0) | (1u << 1) | (1u << 16));
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(world, id)->position, glm::vec3(1, 2, 3));
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, id)->text, "FromBase");
    EXPECT_EQ(EntityGetComponent<ECS::NameComponent>(world, id)->name, "Player");
    EXPECT_EQ(EntityGetComponent<ECS::Tag>(world, id)->owner, id);

    // A listed name component replaces the archetype's name.
    const EntityID named = world.InstantiateComponents("Player", {&listedName}, nullptr);
    EXPECT_EQ(EntityGetComponent<ECS::NameComponent>(world, named)->name, "Listed");

    // Building from a preset resets the EntityID fields a component type declares.
    own.parent = EntityID::Make(0, 0);
    const EntityID child = world.InstantiateComponents("Child", {&own}, nullptr);
    // Instantiating alone keeps the preset's parent id as it stands; the separate clearing call
    // below is what resets it.
    EXPECT_EQ(EntityGetComponent<ECS::Transform>(world, child)->parent, EntityID::Make(0, 0));
    world.ClearEntityIdProperties(child);
    EXPECT_FALSE(EntityGetComponent<ECS::Transform>(world, child)->parent.IsValid());
}
