#pragma once
#include <optional>

#include "gl/graphics/render/RendererTestSupport.h"
#include "support/ShippedContentSession.h"

// A copy of the shipped content that the editor's windows open and edit, and the renderer drawing
// with its shaders. No test of these reads a pixel of a view: the views draw no pictures, which
// were most of each frame's time.
class ShippedEditorTest : public RendererTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<TestSupport::ShippedContentSession> content;
};

// No emitter is shipped: one written the way the editor writes it, as Particles/Sparks.json.
bool WriteSparksEmitter(const TestSupport::ShippedContentSession& content);
// No component preset is shipped: one written as the editor writes it, as Presets/Spot.json.
bool WriteSpotPreset(const TestSupport::ShippedContentSession& content);
