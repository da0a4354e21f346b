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
        Reflection::AutoTypeRegister<ColliderLayer>("ColliderLayer")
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
