---@class PressCounter : Script
PressCounter = {
    presses = 0,
}

function PressCounter:onStart()
    self.presses = 0
end

function PressCounter:onUpdate() end

-- The target function of the button on this entity: the count goes into the button's label.
function PressCounter:onPressed()
    self.presses = self.presses + 1
    local label = GetText(self.entity)
    if label then
        label.text = string.format("Pressed %d", self.presses)
    end
end
