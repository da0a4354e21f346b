#include "physics/Shape.h"

#include "engine/reflection/AutoTypeRegister.h"
#include "assets/Texture.h"

namespace ECS
{
    void LayerMask::RegisterType()
    {
        Reflection::AutoTypeRegister<LayerMask>("Layer Mask").AddProperty("layersToCheck", &LayerMask::layersToCheck);
    }

    void RegisterColliderLayerType()
    {
        // Both enumerations are stored as plain integers: a combination of layers, or a shape
        // outside the table, is written as its number rather than lost.
        Reflection::AutoTypeRegister<ColliderLayer>("ColliderLayer")
            .AddMeta("PlainInteger", true)
            .AddEnumValue("NoCheck", NoCheck)
            .AddEnumValue("Ground", Ground)
            .AddEnumValue("Wall", Wall)
            .AddEnumValue("Player", Player)
            .AddEnumValue("Enemy", Enemy)
            .AddEnumValue("Pickup", Pickup)
            .AddEnumValue("Obstacle", Obstacle)
            .AddEnumValue("Trigger", Trigger);
    }

    void RegisterShapeTypes()
    {
        Reflection::AutoTypeRegister<Shape>("Shape")
            .AddMeta("PlainInteger", true)
            .AddEnumValue("Circle", Circle)
            .AddEnumValue("Point", Point)
            .AddEnumValue("Line", Line)
            .AddEnumValue("Triangle", Triangle)
            .AddEnumValue("Square", Square)
            .AddEnumValue("Custom Shape", CustomShape);
        // Both extents share the key "mag": the file keeps the one written last.
        Reflection::AutoTypeRegister<ShapeData>("ShapeData")
            .AddProperty("verticies", &ShapeData::verticies)
            .AddProperty("mag", &ShapeData::magX)
            .AddProperty("mag", &ShapeData::magY)
            .AddProperty("texture", &ShapeData::texture);
    }
}
