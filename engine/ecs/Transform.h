#pragma once
#include <set>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    // Places an entity in the 2D world relative to an optional parent entity of the active world.
    // The derived values (matrices, globals) are current after TransformSystem::UpdateTransform.
    struct Transform : Component
    {
        Transform();
        // A copy keeps position, scale, rotation and parent, starts without children and is
        // brought up to date at once.
        Transform(const Transform& other);
        Transform& operator=(const Transform&) = delete;
        // Destroys the entities of its children in the active world.
        ~Transform();

        // Re-parents t, keeping its world placement; the invalid id detaches. Circular links are refused.
        static void SetParent(Transform* t, EntityID newParent);
        bool HasDescendant(EntityID id) const;
        void SetGlobalPosition(const glm::vec3& position);
        float WorldRotationToLocal(float angle) const;
        float LocalRotationToWorld(float angle) const;

        glm::vec3 up() const;
        glm::vec3 right() const;
        glm::vec3 down() const;
        glm::vec3 left() const;
        glm::vec3 localUp() const;
        glm::vec3 localRight() const;
        glm::vec3 localDown() const;
        glm::vec3 localLeft() const;

        // Removal from script: children become roots where they stand, and this leaves its parent.
        void LeaveHierarchy();

        glm::mat4 localMatrix{1.0f};
        glm::vec3 position{0.0f, 0.0f, 0.0f};
        glm::vec2 scale{1.0f, 1.0f};
        float rotation = 0.0f;
        EntityID parent;
        std::set<EntityID> children;
        bool dirty = true;
        glm::mat4 worldMatrix{1.0f};
        glm::vec3 globalPosition{0.0f, 0.0f, 0.0f};
        glm::vec2 globalScale{1.0f, 1.0f};
        float globalRotation = 0.0f;
        glm::mat4 previousWorldMatrix{0.0f};

    private:
        // The parent's world matrix inverted (identity for a root); false when it is singular.
        bool ParentInverse(glm::mat4& inverse) const;
    };

    void RegisterTransformTypes();
}

REFLECT_TYPE_NAME(struct, ECS::Transform)
