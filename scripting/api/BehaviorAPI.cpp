/*
 * Lets Lua logic nodes reach the blackboard of an entity's behaviour tree. The path runs from
 * `entity:GetBehavior()` through `tree` to `blackboard`, whose entries are then read and written
 * by name with one getter and one setter per type. Entry types and node results cross into Lua as
 * plain integers, and an entry type coming back is range checked before it becomes an enumerator
 * again.
 */
#include <cstdint>
#include <string>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorStatus.h"
#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"
#include "scripting/bind/ArgumentCheck.h"
#include "scripting/bind/EngineOwned.h"

namespace
{
    // Both ends are valid, and every number between them passes, so this relies on Vector being
    // the lowest enumerator, Entity the highest and no gaps between. A type added outside that
    // range is refused until the bounds change.
    BlackBoard::EntryType EntryTypeArgument(std::int32_t type)
    {
        luabridge::Require(type >= static_cast<std::int32_t>(BlackBoard::EntryType::Vector) &&
                               type <= static_cast<std::int32_t>(BlackBoard::EntryType::Entity),
                           "BlackBoard.AddEntry", "unknown entry type " + std::to_string(type));
        // The cast checks nothing itself, so it must stay after the range test.
        return static_cast<BlackBoard::EntryType>(type);
    }

    // Makes the constants below ordinary Lua numbers, the form `AddEntry` takes its type in.
    template <class E> std::int32_t Int(E value)
    {
        return static_cast<std::int32_t>(value);
    }
} // namespace

// Step 25: the behaviour component (reached only through `entity:GetBehavior()`), its tree's
// blackboard with the typed entry functions, and the two enumerations Lua logic nodes use.
void ScriptingSystem::InitAPI_Behavior()
{
    // Trees are assets and cannot be made from Lua; the tree member still takes only nil or a
    // tree the engine owns, like every pointer member.
    ScriptAPI::BeginComponentClass<ECS::BehaviorComponent>(
        luaState, "Behavior", {.getterForms = ScriptAPI::EntityMethod, .componentId = false})
        .AddProperty(
            "tree", [](const ECS::BehaviorComponent& behavior) { return behavior.Tree; },
            luabridge::EngineOwnedSetter(&ECS::BehaviorComponent::Tree, "Behavior.tree"));

    auto global = luabridge::GetGlobalNamespace(luaState);
    // The property has a getter and no setter, so scripts cannot put another blackboard in its
    // place.
    global.BeginClass<BehaviorTree>("BehaviorTree")
        .AddProperty("blackboard", [](const BehaviorTree& tree) { return tree.BB; });

    auto blackboard = global.BeginClass<BlackBoard>("BlackBoard");
    ScriptAPI::AddTypeMembers(blackboard, "BlackBoard");
    // `AddEntry` needs the lambda because Lua passes the type as an integer, as in
    // `AddEntry("target", BBEntryType.Entity)`. The argument is checked before the blackboard's
    // own function is entered, so a refused type adds nothing.
    blackboard.AddFunction("HasEntry", &BlackBoard::HasEntry)
        .AddFunction("RemoveEntry", &BlackBoard::RemoveEntry)
        .AddFunction("AddEntry", [](BlackBoard& bb, const std::string& name, std::int32_t type)
                     { bb.AddEntry(name, EntryTypeArgument(type)); })
        .AddFunction("GetVector", &BlackBoard::GetVector)
        .AddFunction("GetFloat", &BlackBoard::GetFloat)
        .AddFunction("GetBool", &BlackBoard::GetBool)
        .AddFunction("GetInt", &BlackBoard::GetInt)
        .AddFunction("GetEntity", &BlackBoard::GetEntity)
        .AddFunction("SetVector", &BlackBoard::SetVector)
        .AddFunction("SetFloat", &BlackBoard::SetFloat)
        .AddFunction("SetBool", &BlackBoard::SetBool)
        .AddFunction("SetInt", &BlackBoard::SetInt)
        .AddFunction("SetEntity", &BlackBoard::SetEntity);

    global.BeginNamespace("BBEntryType")
        .AddConstant("Vector", Int(BlackBoard::EntryType::Vector))
        .AddConstant("Float", Int(BlackBoard::EntryType::Float))
        .AddConstant("Bool", Int(BlackBoard::EntryType::Bool))
        .AddConstant("Int", Int(BlackBoard::EntryType::Int))
        .AddConstant("Entity", Int(BlackBoard::EntryType::Entity));
    global.BeginNamespace("BehaviorStatus")
        .AddConstant("Failure", Int(BehaviorStatus::Failure))
        .AddConstant("Running", Int(BehaviorStatus::Running))
        .AddConstant("Success", Int(BehaviorStatus::Success));
}
