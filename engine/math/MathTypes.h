#pragma once
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/reflection/TypeName.h"

namespace MFMath
{
    enum E_EasingFunctor : std::int32_t
    {
        Lerp = 0,
        EaseInOut = 1,
    };

    template <typename T>
    struct Range
    {
        T min{};
        T max{};

        // Each component drawn independently between min and max (either order).
        T GetRandom() const;
    };

    // Stored, loaded and inspected; the engine never evaluates it.
    template <typename T>
    struct Interpolator
    {
        E_EasingFunctor easingType = Lerp;
    };

    template <typename T>
    struct SimpleAnimCurve
    {
        Interpolator<T> m_interpolator;
        Range<T> m_range{T{}, T(1)};
        float m_power = 1.0f;
    };

    // A uniform double between a and b (swapped when a > b), with 53 bits of resolution.
    double RandomRange(double a, double b);

    // The 2D model matrix: translate(position.x, position.y, 0) x rotateZ(angle) x scale(scale.x, scale.y, 1).
    // The position's depth does not enter the matrix.
    glm::mat4 ComposeTransform(const glm::vec3& position, const glm::vec2& scale, float rotation);

    // Registration body: "vec2", "vec3", "vec4", "EasingType" and the seven element types of each template.
    void RegisterTypes();
}

REFLECT_TYPE_NAME(enum, MFMath::E_EasingFunctor)

template <typename T>
struct Reflection::TypeName<MFMath::Range<T>>
{
    static std::string Written() { return "struct MFMath::Range" + Hashing::TemplateArguments({Hashing::WrittenName<T>()}); }
};

template <typename T>
struct Reflection::TypeName<MFMath::Interpolator<T>>
{
    static std::string Written()
    {
        return "struct MFMath::Interpolator" + Hashing::TemplateArguments({Hashing::WrittenName<T>()});
    }
};

template <typename T>
struct Reflection::TypeName<MFMath::SimpleAnimCurve<T>>
{
    static std::string Written()
    {
        return "struct MFMath::SimpleAnimCurve" + Hashing::TemplateArguments({Hashing::WrittenName<T>()});
    }
};
