#include "engine/math/MathTypes.h"

#include <cmath>
#include <random>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Random.h"

namespace MFMath
{
    template <>
    float Range<float>::GetRandom() const
    {
        return Random::RangeFloat(min, max);
    }

    template <typename V>
    static V RandomVector(const V& min, const V& max)
    {
        V result{};
        for (glm::length_t i = 0; i < V::length(); ++i)
            result[i] = Random::RangeFloat(min[i], max[i]);
        return result;
    }

    template <>
    glm::vec2 Range<glm::vec2>::GetRandom() const
    {
        return RandomVector(min, max);
    }

    template <>
    glm::vec3 Range<glm::vec3>::GetRandom() const
    {
        return RandomVector(min, max);
    }

    template <>
    glm::vec4 Range<glm::vec4>::GetRandom() const
    {
        return RandomVector(min, max);
    }

    double RandomRange(double a, double b)
    {
        if (a > b)
            std::swap(a, b);
        return a + (b - a) * std::generate_canonical<double, 53>(Random::Generator());
    }

    glm::mat4 ComposeTransform(const glm::vec3& position, const glm::vec2& scale, float rotation)
    {
        if (rotation == 0.0f && std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(scale.x) &&
            std::isfinite(scale.y))
        {
            // The chain below worked out for finite values and no turn: every product with a zero
            // of the identity is a zero signed as the other factor, and each sum adds them to the
            // one term that is not zero (a position's -0 becoming +0).
            const float zx = 0.0f * scale.x;
            const float zy = 0.0f * scale.y;
            return glm::mat4(scale.x, zx, zx, zx, zy, scale.y, zy, zy, 0.0f, 0.0f, 1.0f, 0.0f, position.x + 0.0f,
                             position.y + 0.0f, 0.0f, 1.0f);
        }
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, position.y, 0.0f));
        // A turn of zero (either sign) returns these columns bit for bit: cosine 1, sine 0 and an
        // identity upper part leave every sum exact. Unturned bodies skip the sine and cosine.
        if (rotation != 0.0f)
            m = glm::rotate(m, rotation, glm::vec3(0.0f, 0.0f, 1.0f));
        return glm::scale(m, glm::vec3(scale.x, scale.y, 1.0f));
    }
}
