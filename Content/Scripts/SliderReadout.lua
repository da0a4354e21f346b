---@class SliderReadout : Script
SliderReadout = {}

function SliderReadout:onStart() end

-- Shows the slider's value in the text that rides on its handle.
function SliderReadout:onUpdate()
    local slider = GetSlider(self.entity)
    local label = GetText(self.entity)
    if slider and label then
        label.text = string.format("Value %d", math.floor(slider.value + 0.5))
    end
end
