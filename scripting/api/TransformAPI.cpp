#include <cmath>

#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 14: the Transform component class. `position` and `scale` are references into the
// component and are stored as written (the transform system derives the rest each frame); the
// global properties and directions are copies, and their setters bring the transform up to date
// at once.
namespace
{
    using ECS::Transform;

    Transform* ActiveTransform(EntityID id)
    {
        return EntityGetComponent<Transform>(EntityManager::Active(), id);
    }

    void Refresh(Transform& t)
    {
        t.dirty = true;
        TransformSystem::UpdateTransform(&t);
    }

    // The world placement of the parent: its world matrix (identity for a root) and global scale.
    glm::mat4 ParentWorld(const Transform& t)
    {
        const Transform* parent = ActiveTransform(t.parent);
        return parent ? parent->worldMatrix : glm::mat4(1.0f);
    }

    glm::vec2 ParentScale(const Transform& t)
    {
        const Transform* parent = ActiveTransform(t.parent);
        return parent ? parent->globalScale : glm::vec2(1.0f);
    }

    // The parent's world matrix inverted (local matrix x inverse(world matrix) as of the last
    // update); identity when it cannot be inverted (a zero scale), so the answer is never NaN.
    glm::mat4 WorldToLocalMatrix(const Transform& t)
    {
        const glm::mat4 parentWorld = ParentWorld(t);
        const float determinant = glm::determinant(parentWorld);
        if (determinant == 0.0f || !std::isfinite(determinant))
            return glm::mat4(1.0f);
        return glm::inverse(parentWorld);
    }

    glm::vec3 WorldPositionToLocal(const Transform& t, const glm::vec3& p)
    {
        return glm::vec3(WorldToLocalMatrix(t) * glm::vec4(p, 1.0f));
    }

    glm::vec3 LocalPositionToWorld(const Transform& t, const glm::vec3& p)
    {
        return glm::vec3(ParentWorld(t) * glm::vec4(p, 1.0f));
    }

    // The scale divided by the stored global scale gives the parent's part of it; where a stored
    // global component is 0 the parent's own global scale is used, and where that is 0 too the
    // local value stays (nothing finite would give the requested world scale).
    void SetGlobalScale(Transform& t, const glm::vec2& s)
    {
        const glm::vec2 parentScale = ParentScale(t);
        for (int i = 0; i < 2; ++i)
        {
            if (t.globalScale[i] != 0.0f)
                t.scale[i] = t.scale[i] / t.globalScale[i] * s[i];
            else if (parentScale[i] != 0.0f)
                t.scale[i] = s[i] / parentScale[i];
            else
                LogWarning("Transform.GlobalScale: the parent's scale is 0; the local scale is kept.");
        }
        Refresh(t);
    }

    glm::vec2 WorldScaleToLocal(const Transform& t, const glm::vec2& s)
    {
        const glm::vec2 parentScale = ParentScale(t);
        glm::vec2 local = s;
        for (int i = 0; i < 2; ++i)
            if (parentScale[i] != 0.0f)
                local[i] = s[i] / parentScale[i];
        return local;
    }

    void SetGlobalRotation(Transform& t, float angle)
    {
        t.rotation = t.WorldRotationToLocal(angle);
        Refresh(t);
    }

    Transform* GetParent(const Transform& t)
    {
        return ActiveTransform(t.parent);
    }

    void SetParent(Transform& t, const Transform* parent)
    {
        Transform::SetParent(&t, parent ? parent->owner : EntityID::Invalid());
    }

    void AddChild(Transform& t, Transform* child)
    {
        if (child != nullptr)
            Transform::SetParent(child, t.owner);
    }

    void RemoveChild(Transform& t, Transform* child)
    {
        if (child != nullptr && child->parent == t.owner)
            Transform::SetParent(child, EntityID::Invalid());
    }
} // namespace

void ScriptingSystem::InitAPI_Transform()
{
    ScriptAPI::BeginComponentClass<Transform>(luaState, "Transform")
        .AddData("position", &Transform::position)
        .AddData("scale", &Transform::scale)
        .AddData("rotation", &Transform::rotation)
        .AddProperty(
            "GlobalPosition", [](const Transform& t) { return t.globalPosition; },
            [](Transform& t, const glm::vec3& p) { t.SetGlobalPosition(p); })
        .AddProperty(
            "GlobalScale", [](const Transform& t) { return t.globalScale; }, &SetGlobalScale)
        .AddProperty(
            "GlobalRotation", [](const Transform& t) { return t.globalRotation; }, &SetGlobalRotation)
        .AddProperty("parent", &GetParent, &SetParent)
        .AddFunction("AddChild", &AddChild)
        .AddFunction("RemoveChild", &RemoveChild)
        .AddFunction("LocalPositionToWorld", &LocalPositionToWorld)
        .AddFunction("WorldPositionToLocal", &WorldPositionToLocal)
        .AddFunction("LocalScaleToWorld", [](const Transform& t, const glm::vec2& s) { return s * ParentScale(t); })
        .AddFunction("WorldScaleToLocal", &WorldScaleToLocal)
        .AddFunction("LocalRotationToWorld", [](const Transform& t, float a) { return t.LocalRotationToWorld(a); })
        .AddFunction("WorldRotationToLocal", [](const Transform& t, float a) { return t.WorldRotationToLocal(a); })
        .AddProperty("up", &Transform::up)
        .AddProperty("down", &Transform::down)
        .AddProperty("left", &Transform::left)
        .AddProperty("right", &Transform::right)
        .AddProperty("localUp", &Transform::localUp)
        .AddProperty("localDown", &Transform::localDown)
        .AddProperty("localLeft", &Transform::localLeft)
        .AddProperty("localRight", &Transform::localRight);
}
