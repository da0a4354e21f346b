/*
 * Calls component classes from Lua as constructors, looking first at the default field values and
 * then at the C++ objects behind the userdata. The first test asserts inside Lua chunks, so it
 * sees what the bindings expose; the second unwraps instances with luabridge::GetObject and reads
 * fields such as owner, children and visible directly. Both use the shared component fixture but
 * make no entity with it. The expected defaults are spelled out here, so a default changed in a
 * component has to be changed here as well.
 */
#include <gtest/gtest.h>

#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

// Calling a component class makes a default instance that Lua owns and that belongs to no entity.
namespace
{
    using ComponentConstructorTest = LuaTest::ComponentAPITest;
}

// 0.9 has no exact binary form: as a float it is about 0.89999998, which differs from Lua's double
// 0.9, so those tints are compared with a tolerance. 0.75 and 0.5 are exact in both and can use
// ==.
TEST_F(ComponentConstructorTest, EachConstructorGivesTheComponentsDefaults)
{
    // next(t) == nil is how the Graphics case tests for an empty table, since # would miss string
    // keys. The last case relies on Lua comparing tables by identity: ~= shows that two instances
    // do not share one uniform table.
    Cases({
        {"local t = Tag(); assert(t.text == '')"},
        {"local t = Transform(); assert(t.position.x == 0 and t.position.y == 0 and t.position.z == 0)\n"
         "assert(t.scale.x == 1 and t.scale.y == 1 and t.rotation == 0 and t.parent == nil)\n"
         "assert(t.GlobalScale.x == 1 and t.GlobalScale.y == 1 and t.GlobalPosition.x == 0 and t.GlobalRotation == 0)"},
        {"local g = Graphics(); assert(g.texture == nil and g.shader == nil and g.paletteTint == 0)\n"
         "assert(g.color.x == 1 and g.color.y == 1 and g.color.z == 1 and g.color.w == 1)\n"
         "assert(type(g.shader_uniforms) == 'table' and next(g.shader_uniforms) == nil)"},
        {"local c = Camera(); assert(c.Depth == 100 and c.FOV == 90)"},
        {"local l = Light(); assert(not l.active and not l.isSpotlight and l.radius == 0 and l.intensity == 0)\n"
         "assert(l.fov == 0 and l.angle == 0 and l.color.x == 0 and l.color.y == 0 and l.color.z == 0)"},
        {"local b = Button(); assert(b.enabled and b.targetEntity == '' and b.targetFunction == '')\n"
         "assert(math.abs(b.hoverTint.x - 0.9) < 1e-6 and b.pressedTint.y == 0.75 and b.disabledTint.z == 0.5)\n"
         "assert(b.hoverTint.w == 1 and b.pressedTint.w == 1 and b.disabledTint.w == 1)"},
        {"local t = Text(); assert(t.text == 'New Text' and t.size == 1 and t.offset.x == 0 and t.color.w == 1)"},
        {"local s = Slider(); assert(s.value == 0 and s.min == 0 and s.max == 1 and s.minPos == -1 and s.maxPos == 1)\n"
         "assert(not s.wholeNumbers and math.abs(s.hoverTint.x - 0.9) < 1e-6 and s.pressedTint.x == 0.75)"},
        {"local p = ParticleEmitter()\n"
         "assert(p.duration == 5 and p.loop and not p.burst and p.runOnStart and not p.destroyOnEnd)\n"
         "assert(p.particleLifetime.min == 5 and p.particleLifetime.max == 5 and p.texture == nil and p.shader == nil)\n"
         "assert(p.startColor.min.w == 1 and p.startColor.max.x == 1 and p.endColor.x == 1 and p.endColor.w == 0)\n"
         "assert(p.maxParticleCount == 256 and p.emissionRate == 10 and p.innerRadius == 0 and p.outerRadius == 0)\n"
         "assert(p.fov == 360 and p.emissionAngle == 0 and p.angleEffectsRotation)\n"
         "assert(p.positionOffset.max.x == 0 and p.startSize.min.x == 2 and p.startSize.max.y == 5)\n"
         "assert(p.endSize.min.y == 2 and p.endSize.max.x == 5 and p.startRotation.min == 0 and p.startRotation.max == 360)\n"
         "assert(not p.rotateWithVelocity and p.tilt == 0 and p.startSpeed.min == -16 and p.startSpeed.max == 16)\n"
         "assert(p.startSpeedDirection.max == 360 and p.angleEffectsVelocity and p.rotationAffectsStartSpeedDirection)\n"
         "assert(p.startAngularVelocity.max == 0 and p.acceleration.y == 0 and p.radialAcceleration == 0 and p.damping == 0)\n"
         "assert(p.isEmitting and not p.isPaused and p.lifetime == 0 and p.particleCount == 0)"},
        // Arguments are ignored.
        {"local l = Light(1, 2, 3); assert(l.radius == 0)"},
        {"assert(Graphics().shader_uniforms ~= Graphics().shader_uniforms)"},
    });
}

TEST_F(ComponentConstructorTest, InstancesAreLuaOwnedAndBelongToNoEntity)
{
    // Held in a local so that the userdata stays referenced while `t` points into it.
    const auto transform = Eval("Transform()");
    const auto* t = luabridge::GetObject<ECS::Transform>(transform);
    // ASSERT leaves the test on a null pointer; an EXPECT would go on to the dereferences below.
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->owner.IsValid());
    EXPECT_TRUE(t->children.empty());
    // With no parent there is nothing to combine with, so both matrices of a fresh transform
    // agree.
    EXPECT_EQ(t->worldMatrix, t->localMatrix);
    // Push puts the userdata on top of the stack, where index -1 finds it; the pop restores the
    // stack height.
    transform.Push(L());
    EXPECT_TRUE(luabridge::IsLuaOwned<ECS::Transform>(L(), -1));
    lua_pop(L(), 1);

    // The layer is read from C++ because layer values compare unequal in Lua even when they name
    // the same layer.
    const auto* graphics = luabridge::GetObject<ECS::Graphics>(Eval("Graphics.__defaultCtor()"));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->layer, ECS::RenderLayer::Background);
    EXPECT_FALSE(graphics->visible);

    // The other classes get the same frame: defaults of their own default constructors.
    const auto* collider = luabridge::GetObject<ECS::Collider>(Eval("Collider()"));
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->colliderShape, ECS::Circle);
    EXPECT_TRUE(collider->detect);
    EXPECT_FALSE(collider->owner.IsValid());
    // The argument is dropped here too: mass stays 1 and does not become 5.
    const auto* physics = luabridge::GetObject<ECS::Physics>(Eval("Physics(5)"));
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->mass, 1.0f);
    EXPECT_TRUE(physics->gravity);

    // A member reference keeps its Lua-owned owner alive.
    Cases({{"local p = Transform().position; collectgarbage(); collectgarbage(); p.x = 3; assert(p.x == 3)"}});
}
