#include <cstdint>
#include <string>

#include "physics/Collider.h"
#include "physics/CollisionInfo.h"
#include "physics/CollisionSystem.h"
#include "physics/HitResult.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"
#include "scripting/bind/ArgumentCheck.h"

namespace
{
    // The value at stack index 2 as an instance of the enumeration's class, or as an integer the
    // test accepts. The classes expose no number, so the integer form is what lets a script use
    // the ShapeEnum and CollisionLayer constants.
    template <class E, class Valid> E EnumArgument(lua_State* L, const char* member, const char* expected, Valid valid)
    {
        if (luabridge::detail::IsInstance(L, 2, luabridge::ClassKey<E>()))
            return luabridge::Stack<E>::Get(L, 2);
        int isInteger = 0;
        const lua_Integer value = lua_tointegerx(L, 2, &isInteger);
        luabridge::Require(isInteger && valid(value), member,
                           std::string(expected) + " expected, got " +
                               (isInteger ? std::to_string(value) : std::string(luaL_typename(L, 2))));
        return static_cast<E>(value);
    }

    bool IsShape(lua_Integer value)
    {
        return value >= ECS::CustomShape && value <= ECS::Square;
    }

    bool IsLayerCombination(lua_Integer value)
    {
        constexpr lua_Integer allLayers = 127; // Ground .. Trigger
        return value >= 0 && value <= allLayers;
    }
} // namespace

// Step 19: the shapes and layers of collision (value classes with namespaces of constants), the
// ray-cast and contact records, the ray cast, and the Collider component class.
void ScriptingSystem::InitAPI_Collider()
{
    auto global = luabridge::GetGlobalNamespace(luaState);

    auto shape = global.BeginClass<ECS::Shape>("Shape");
    ScriptAPI::AddTypeMembers(shape, "Shape");
    shape.AddConstructor<>();
    // Point and the custom shape have no constant on purpose.
    global.BeginNamespace("ShapeEnum")
        .AddConstant("Circle", std::int32_t{ECS::Circle})
        .AddConstant("Line", std::int32_t{ECS::Line})
        .AddConstant("Triangle", std::int32_t{ECS::Triangle})
        .AddConstant("Square", std::int32_t{ECS::Square});

    auto layer = global.BeginClass<ECS::ColliderLayer>("ColliderLayer");
    ScriptAPI::AddTypeMembers(layer, "ColliderLayer");
    layer.AddConstructor<>();
    global.BeginNamespace("CollisionLayer")
        .AddConstant("NoCheck", std::int32_t{ECS::NoCheck})
        .AddConstant("Ground", std::int32_t{ECS::Ground})
        .AddConstant("Wall", std::int32_t{ECS::Wall})
        .AddConstant("Player", std::int32_t{ECS::Player})
        .AddConstant("Enemy", std::int32_t{ECS::Enemy})
        .AddConstant("PickUp", std::int32_t{ECS::Pickup})
        .AddConstant("Obstacle", std::int32_t{ECS::Obstacle})
        .AddConstant("Trigger", std::int32_t{ECS::Trigger});

    auto hit = global.BeginClass<ECS::HitResult>("HitResult");
    ScriptAPI::AddTypeMembers(hit, "HitResult", "HitResult");
    hit.AddData("hit", &ECS::HitResult::hit)
        .AddData("hitPosition", &ECS::HitResult::hitPosition)
        .AddData("hitEntity", &ECS::HitResult::hitEntity)
        .AddData("hitNormal", &ECS::HitResult::hitNormal)
        .AddData("hitLineStart", &ECS::HitResult::hitLineStart)
        .AddData("hitLineEnd", &ECS::HitResult::hitLineEnd);

    // The record's normal stays inside the engine.
    auto info = global.BeginClass<ECS::CollisionInfo>("CollisionInfo");
    ScriptAPI::AddTypeMembers(info, "CollisionInfo", "CollisionInfo");
    info.AddData("ID1", &ECS::CollisionInfo::ID1)
        .AddData("ID2", &ECS::CollisionInfo::ID2)
        .AddData("Layer", &ECS::CollisionInfo::Layer)
        .AddData("MTV", &ECS::CollisionInfo::MTV);

    global.BeginNamespace("CollisionSystem")
        .AddFunction("RayCast", [](const glm::vec2& start, const glm::vec2& end, std::int32_t mask)
                     { return CollisionSystem::Get().RayCast(start, end, mask); })
        .AddFunction("RayCastDebug",
                     [](const glm::vec2& start, const glm::vec2& end, std::int32_t mask, bool draw, float duration)
                     { return CollisionSystem::Get().RayCastDebug(start, end, mask, draw, duration); });

    auto collider = ScriptAPI::BeginComponentClass<ECS::Collider>(luaState, "Collider");
    // Read as references into the collider; written through checks of the value at stack index 2.
    collider.AddData("colliderShape", &ECS::Collider::colliderShape,
                     [](ECS::Collider& c, lua_State* L) {
                         c.colliderShape = EnumArgument<ECS::Shape>(L, "Collider.colliderShape",
                                                                    "a Shape or a ShapeEnum value", &IsShape);
                     });
    collider.AddData("colliderLayer", &ECS::Collider::colliderLayer,
                     [](ECS::Collider& c, lua_State* L)
                     {
                         c.colliderLayer = EnumArgument<ECS::ColliderLayer>(
                             L, "Collider.colliderLayer", "a ColliderLayer or a sum of CollisionLayer values",
                             &IsLayerCombination);
                     });
    // The mask's record has no class of its own: scripts read and write it as the sum of
    // CollisionLayer values, the form the ray cast takes.
    collider
        .AddProperty(
            "layersToCheck", [](const ECS::Collider& c) { return c.layersToCheck.layersToCheck; },
            [](ECS::Collider& c, std::int32_t mask) { c.layersToCheck.layersToCheck = mask; })
        .AddData("collisionInfo", &ECS::Collider::collisionInfo, false)
        .AddData("offset", &ECS::Collider::offset)
        .AddData("length", &ECS::Collider::length)
        .AddData("height", &ECS::Collider::height)
        .AddData("detect", &ECS::Collider::detect);
}
