/*
 * Keeps a tree of 2D placements in which a Transform names its parent and lists its children by
 * entity id, resolved in the active world on use. Changes to the local values are followed by
 * setting dirty and calling TransformSystem::UpdateTransform, which refreshes the matrices and
 * globals that later steps read. World values become local ones through the inverse of the
 * parent's world matrix, so that matrix must be current beforehand. Re-parenting chains these
 * steps to hold the world placement, and leaving the hierarchy is built on re-parenting.
 */
#include "engine/ecs/Transform.h"

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/math/MathTypes.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    namespace
    {
        Transform* ActiveTransform(EntityID id)
        {
            return EntityGetComponent<Transform>(EntityManager::Active(), id);
        }

        // Normalised over four components; a zero vector stays zero instead of becoming NaN.
        glm::vec4 SafeNormalize(const glm::vec4& v)
        {
            const float length = glm::length(v);
            return length > 0.0f && std::isfinite(length) ? v / length : glm::vec4(0.0f);
        }

        // The fourth component is 0, so the matrix's translation has no effect; a direction
        // flattened by a zero scale comes out as the zero vector.
        glm::vec3 Direction(const glm::mat4& m, float x, float y)
        {
            return glm::vec3(SafeNormalize(m * glm::vec4(x, y, 0.0f, 0.0f)));
        }
    }

    Transform::Transform()
    {
        localMatrix = MFMath::ComposeTransform(position, scale, rotation);
        worldMatrix = localMatrix;
        globalPosition = position;
        globalScale = scale;
        globalRotation = rotation;
    }

    // The base is default-constructed, so the source's owner is not carried over. The parent does
    // not list this copy among its children yet; after entities are copied,
    // EntityManager::RelinkCopiedTransforms rebuilds those sets.
    Transform::Transform(const Transform& other)
        : Component(), position(other.position), scale(other.scale), rotation(other.rotation), parent(other.parent)
    {
        TransformSystem::UpdateTransform(this);
    }

    Transform::~Transform()
    {
        for (EntityID child : children)
        {
            if (Transform* childTransform = ActiveTransform(child))
                EntityManager::Active().DestroyEntity(childTransform->owner);
        }
    }

    // Depth-first search by id. A listed id matches before it is looked up, so a child without a
    // live Transform still counts; the test against this keeps a self-listed transform from
    // recursing into itself.
    bool Transform::HasDescendant(EntityID id) const
    {
        for (EntityID child : children)
        {
            if (child == id)
                return true;
            const Transform* childTransform = ActiveTransform(child);
            if (childTransform && childTransform != this && childTransform->HasDescendant(id))
                return true;
        }
        return false;
    }

    void Transform::SetParent(Transform* t, EntityID newParent)
    {
        if (t == nullptr)
            return;
        // HasDescendant does not test the transform's own id, so that case is checked here. Both
        // tests come before the links change, so a refusal leaves the hierarchy untouched.
        if (newParent == t->owner || t->HasDescendant(newParent))
        {
            LogWarning("Circular transform hierarchies are not allowed.");
            return;
        }
        if (Transform* oldParent = ActiveTransform(t->parent))
        {
            oldParent->children.erase(t->owner);
            t->parent = EntityID::Invalid();
        }
        if (Transform* parentTransform = ActiveTransform(newParent))
            parentTransform->children.insert(t->owner);
        t->parent = newParent;

        // Keep the world placement held before the change.
        const glm::vec3 oldGlobalPosition = t->globalPosition;
        const glm::vec2 oldGlobalScale = t->globalScale;
        const float oldGlobalRotation = t->globalRotation;
        // The globals had to be saved first: this update overwrites them with the values under the
        // new parent, and the scale step divides by those.
        t->dirty = true;
        TransformSystem::UpdateTransform(t);
        t->SetGlobalPosition(oldGlobalPosition);
        // A local scale of 2 that reads 8 globally under the new parent, with 2 held before,
        // becomes 2 / 8 * 2 = 0.5.
        for (int i = 0; i < 2; ++i)
        {
            // A zero global scale cannot be divided by: that component keeps its local value.
            if (t->globalScale[i] != 0.0f)
                t->scale[i] = t->scale[i] / t->globalScale[i] * oldGlobalScale[i];
        }
        t->dirty = true;
        TransformSystem::UpdateTransform(t);
        t->rotation = t->WorldRotationToLocal(oldGlobalRotation);
        t->dirty = true;
        TransformSystem::UpdateTransform(t);
        t->dirty = true;
        TransformSystem::UpdateTransform(t);
    }

    // On false the output is left unwritten, so callers must test the result before using it.
    bool Transform::ParentInverse(glm::mat4& inverse) const
    {
        const Transform* parentTransform = ActiveTransform(parent);
        if (parentTransform == nullptr)
        {
            inverse = glm::mat4(1.0f);
            return true;
        }
        const glm::mat4& m = parentTransform->worldMatrix;
        const float determinant = glm::determinant(m);
        if (determinant == 0.0f || !std::isfinite(determinant))
        {
            LogWarning("Transform: the parent's world matrix cannot be inverted; the local value is kept.");
            return false;
        }
        inverse = glm::inverse(m);
        return true;
    }

    void Transform::SetGlobalPosition(const glm::vec3& p)
    {
        // A root's product with the identity, without the matrix: each finite component plus the
        // others' zero products, which only turns -0 into +0. Not finite: the product itself (0 * inf).
        if (ActiveTransform(parent) == nullptr && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            position = p + glm::vec3(0.0f);
            dirty = true;
            TransformSystem::UpdateTransform(this);
            return;
        }
        // The fourth component 1 lets the parent's translation count: under an unrotated, unscaled
        // parent at (10, 0, 0), p = (12, 0, 0) gives position (2, 0, 0).
        glm::mat4 inverse;
        if (ParentInverse(inverse))
            position = glm::vec3(inverse * glm::vec4(p, 1.0f));
        dirty = true;
        TransformSystem::UpdateTransform(this);
    }

    // Sends the angle's direction through the parent's inverse and reads it back with atan2, so
    // the result lies within -pi..pi and full turns are lost. With a parent matrix that turns (1,
    // 0) into (0, 1), an angle of pi/2 gives (0, 1), then (1, 0), hence 0.
    float Transform::WorldRotationToLocal(float angle) const
    {
        glm::mat4 inverse;
        if (!ParentInverse(inverse))
            return rotation;
        const glm::vec4 v = SafeNormalize(inverse * glm::vec4(std::cos(angle), std::sin(angle), 0.0f, 0.0f));
        return std::atan2(v.y, v.x);
    }

    // Uses this transform's own world matrix, so the angle is measured from its own axes, not its
    // parent's.
    float Transform::LocalRotationToWorld(float angle) const
    {
        const glm::vec4 v = worldMatrix * glm::vec4(std::cos(angle), std::sin(angle), 0.0f, 0.0f);
        // A zero scale flattens every direction: compose the angles instead.
        if (glm::length(v) == 0.0f)
            return globalRotation + angle;
        const glm::vec4 n = SafeNormalize(v);
        return std::atan2(n.y, n.x);
    }

    glm::vec3 Transform::up() const { return Direction(worldMatrix, 0.0f, 1.0f); }
    glm::vec3 Transform::right() const { return Direction(worldMatrix, 1.0f, 0.0f); }
    glm::vec3 Transform::down() const { return Direction(worldMatrix, 0.0f, -1.0f); }
    glm::vec3 Transform::left() const { return Direction(worldMatrix, -1.0f, 0.0f); }
    glm::vec3 Transform::localUp() const { return Direction(localMatrix, 0.0f, 1.0f); }
    glm::vec3 Transform::localRight() const { return Direction(localMatrix, 1.0f, 0.0f); }
    glm::vec3 Transform::localDown() const { return Direction(localMatrix, 0.0f, -1.0f); }
    glm::vec3 Transform::localLeft() const { return Direction(localMatrix, -1.0f, 0.0f); }

    void Transform::LeaveHierarchy()
    {
        // SetParent erases the child from this set, so the walk runs over a copy.
        const std::vector<EntityID> listed(children.begin(), children.end());
        for (EntityID child : listed)
        {
            Transform* childTransform = ActiveTransform(child);
            if (childTransform && childTransform->parent == owner)
                SetParent(childTransform, EntityID::Invalid());
        }
        // Left empty, the set gives the destructor no child entities to destroy.
        children.clear();
        if (ActiveTransform(parent))
            SetParent(this, EntityID::Invalid());
        // Covers a parent id without a live Transform, which the branch above skips.
        parent = EntityID::Invalid();
    }

    void RegisterTransformTypes()
    {
        // The children set is not registered, so reflection sees a link only from the child's
        // side.
        Reflection::AutoTypeRegister<Transform>("Transform")
            .AddParent<Component>()
            .AddProperty("position", &Transform::position)
            .AddProperty("scale", &Transform::scale)
            .AddProperty("rotation", &Transform::rotation)
            .AddProperty("parent", &Transform::parent)
            .AddProperty("globalPosition", &Transform::globalPosition, "Readonly")
            .AddProperty("globalScale", &Transform::globalScale, "Readonly")
            .AddProperty("globalRotation", &Transform::globalRotation, "Readonly");
    }
}
