#pragma once

namespace ECS
{
    struct ScriptComponent;
}
struct ScriptData;

// The property inspector's forms for scripts: drawn inside its frame, before the reflected fields.
namespace ScriptInspector
{
    // Warns when the component has no script (false: its data is then not drawn). When the data
    // does not yet follow the component's script (read from a file, or the script asset swapped),
    // rebuilds this component's data for it; nothing else is touched.
    bool DrawScriptComponentHeader(ECS::ScriptComponent& component);

    // The script's saved fields read from the data's own table: strings, numbers, booleans and
    // float vectors, each written back on change. A change is the document's: *saved turns false.
    // A number that is not finite is refused as in the other number fields.
    void DrawScriptData(ScriptData& data, bool* saved);
}
