---@meta
-- The Lua API for Lua language servers: completion and checks while writing scripts. The same
-- names and kinds as docs/lua-api.md; written by tools/check-lua-api.sh --write, not by hand.

---Shared values of scripts and the console (its "set" defines them).
---@type table<string, any>
Globals = {}

---@class AI
AI = {}

---@param arg1 Entity
---@param arg2 vec2
---@param arg3 number
---@param arg4 number
---@param arg5 string
function AI.ReportNoise(arg1, arg2, arg3, arg4, arg5) end

---@class AssetManager
AssetManager = {}

---@param arg1 string
---@return Texture?
function AssetManager.LoadTexture(arg1) end

---@param arg1 string
---@return Shader?
function AssetManager.LoadShader(arg1) end

---@class Audio
Audio = {}

---@param arg1 string
---@return number
function Audio.GetTypeVolume(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetTypeVolume(arg1, arg2) end

---@param arg1 string
function Audio.ToggleMute(arg1) end

---@param arg1 string
---@param arg2 string
function Audio.LoadSound(arg1, arg2) end

---@param arg1 string
---@param arg2 string
function Audio.LoadStream(arg1, arg2) end

---@param arg1 string
---@return boolean
function Audio.SoundPlaying(arg1) end

---@param arg1 string
function Audio.PlaySound(arg1) end

---@param arg1 string
---@return boolean
function Audio.SoundLooping(arg1) end

---@param arg1 string
function Audio.LoopSound(arg1) end

---@param arg1 string
---@return string
function Audio.GetType(arg1) end

---@param arg1 string
---@param arg2 string
function Audio.SetType(arg1, arg2) end

---@param arg1 string
---@return number
function Audio.GetVolume(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetVolume(arg1, arg2) end

---@param arg1 string
---@return number
function Audio.GetPitch(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetPitch(arg1, arg2) end

---@param arg1 string
---@return number
function Audio.GetSpeed(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetSpeed(arg1, arg2) end

---@param arg1 string
---@return number
function Audio.GetLowPass(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetLowPass(arg1, arg2) end

---@param arg1 string
---@return number
function Audio.GetHighPass(arg1) end

---@param arg1 string
---@param arg2 number
function Audio.SetHighPass(arg1, arg2) end

---@param arg1 string
---@return boolean
function Audio.GetPaused(arg1) end

---@param arg1 string
---@param arg2 boolean
function Audio.SetPaused(arg1, arg2) end

---@param arg1 string
function Audio.StopSound(arg1) end

---@param arg1 string
function Audio.ReleaseSound(arg1) end

---@param arg1 string
---@return string
function Audio.GetPathFromHandle(arg1) end

---@class AudioListener
---@field hearingDistance number
---@field fullPanDistance number
---@overload fun(): AudioListener
AudioListener = {}

---@return string
function AudioListener.__ctype() end

---@return string
function AudioListener.__type() end

---@return AudioListener
function AudioListener.__defaultCtor() end

---@class AudioSource
---@field filepath string
---@field type string
---@field play boolean
---@field stop boolean
---@field looping boolean
---@field streaming boolean
---@field positional boolean
---@field reverb boolean
---@field volume number
---@field pitch number
---@field speed number
---@field lowPassFilter boolean
---@field lowPassCutoff number
---@field highPassFilter boolean
---@field highPassCutoff number
---@field volumeRange number
---@field pitchRange number
---@field speedRange number
---@overload fun(): AudioSource
AudioSource = {}

---@return string
function AudioSource.__ctype() end

---@return string
function AudioSource.__type() end

---@return AudioSource
function AudioSource.__defaultCtor() end

---@class BBEntryType
BBEntryType = {}
BBEntryType.Vector = 0
BBEntryType.Float = 1
BBEntryType.Bool = 2
BBEntryType.Int = 3
BBEntryType.Entity = 4

---@class Behavior
---@field tree BehaviorTree?
---@overload fun(): Behavior
Behavior = {}

---@return string
function Behavior.__ctype() end

---@return string
function Behavior.__type() end

---@return Behavior
function Behavior.__defaultCtor() end

---@class BehaviorStatus
BehaviorStatus = {}
BehaviorStatus.Failure = 0
BehaviorStatus.Running = 1
BehaviorStatus.Success = 2

---@class BehaviorTree
---@field blackboard BlackBoard? (read-only)
BehaviorTree = {}

---@class BlackBoard
BlackBoard = {}

---@param arg1 string
---@return boolean
function BlackBoard:HasEntry(arg1) end

---@param arg1 string
function BlackBoard:RemoveEntry(arg1) end

---@param arg1 string
---@param arg2 integer
function BlackBoard:AddEntry(arg1, arg2) end

---@param arg1 string
---@return vec2
function BlackBoard:GetVector(arg1) end

---@param arg1 string
---@return number
function BlackBoard:GetFloat(arg1) end

---@param arg1 string
---@return boolean
function BlackBoard:GetBool(arg1) end

---@param arg1 string
---@return integer
function BlackBoard:GetInt(arg1) end

---@param arg1 string
---@return Entity
function BlackBoard:GetEntity(arg1) end

---@param arg1 string
---@param arg2 vec2
function BlackBoard:SetVector(arg1, arg2) end

---@param arg1 string
---@param arg2 number
function BlackBoard:SetFloat(arg1, arg2) end

---@param arg1 string
---@param arg2 boolean
function BlackBoard:SetBool(arg1, arg2) end

---@param arg1 string
---@param arg2 integer
function BlackBoard:SetInt(arg1, arg2) end

---@param arg1 string
---@param arg2 Entity
function BlackBoard:SetEntity(arg1, arg2) end

---@return string
function BlackBoard.__ctype() end

---@return string
function BlackBoard.__type() end

---@return BlackBoard
function BlackBoard.__defaultCtor() end

---@class Button
---@field targetEntity string
---@field targetFunction string
---@field enabled boolean
---@field hoverTint vec4
---@field pressedTint vec4
---@field disabledTint vec4
---@overload fun(): Button
Button = {}

---@return string
function Button.__ctype() end

---@return string
function Button.__type() end

---@return Button
function Button.__defaultCtor() end

---@class Camera
---@field Depth number
---@field FOV number
---@overload fun(): Camera
Camera = {}

function Camera:SetMainCamera() end

---@param arg1 vec2
---@return vec2
function Camera.ScreenToWorld(arg1) end

---@return Entity?
function Camera.GetMainCamera() end

---@param arg1 Entity
function Camera.SetMainCamera(arg1) end

---@return string
function Camera.__ctype() end

---@return string
function Camera.__type() end

---@return Camera
function Camera.__defaultCtor() end

---@class Collider
---@field colliderShape Shape
---@field colliderLayer ColliderLayer
---@field layersToCheck integer
---@field collisionInfo CollisionInfo (read-only)
---@field offset vec2
---@field length number
---@field height number
---@field detect boolean
---@overload fun(): Collider
Collider = {}

---@return string
function Collider.__ctype() end

---@return string
function Collider.__type() end

---@return Collider
function Collider.__defaultCtor() end

---@class ColliderLayer
---@overload fun(): ColliderLayer
ColliderLayer = {}

---@return string
function ColliderLayer.__ctype() end

---@return string
function ColliderLayer.__type() end

---@return ColliderLayer
function ColliderLayer.__defaultCtor() end

---@class CollisionInfo
---@field ID1 Entity
---@field ID2 Entity
---@field Layer integer
---@field MTV vec2
CollisionInfo = {}

---@return string
function CollisionInfo.__ctype() end

---@return string
function CollisionInfo.__type() end

---@return CollisionInfo
function CollisionInfo.__defaultCtor() end

---@class CollisionLayer
CollisionLayer = {}
CollisionLayer.NoCheck = 0
CollisionLayer.Ground = 1
CollisionLayer.Wall = 2
CollisionLayer.Player = 4
CollisionLayer.Enemy = 8
CollisionLayer.PickUp = 16
CollisionLayer.Obstacle = 32
CollisionLayer.Trigger = 64

---@class CollisionSystem
CollisionSystem = {}

---@param arg1 vec2
---@param arg2 vec2
---@param arg3 integer
---@return HitResult
function CollisionSystem.RayCast(arg1, arg2, arg3) end

---@param arg1 vec2
---@param arg2 vec2
---@param arg3 integer
---@param arg4 boolean
---@param arg5 number
---@return HitResult
function CollisionSystem.RayCastDebug(arg1, arg2, arg3, arg4, arg5) end

---@class ComponentID
ComponentID = {}
ComponentID.AudioListener = 9
ComponentID.AudioSource = 10
ComponentID.ReverbZone = 11
ComponentID.ScriptComponent = 3
ComponentID.Tag = 1
ComponentID.Transform = 0
ComponentID.Graphics = 2
ComponentID.Camera = 19
ComponentID.Light = 20
ComponentID.ParticleEmitter = 12
ComponentID.Collider = 4
ComponentID.Physics = 5
ComponentID.Button = 7
ComponentID.Text = 6
ComponentID.Slider = 8
ComponentID.Trigger = 15

---@class Engine
---@field IsCursorShown boolean (read-only)
Engine = {}
Engine.IsDebugBuild = 0
Engine.IsTestBuild = 1

function Engine.Quit() end

function Engine.ShowCursor() end

function Engine.HideCursor() end

---@param arg1 integer
---@param arg2 integer
function Engine.SetResolution(arg1, arg2) end

---@return vec2
function Engine.GetResolution() end

function Engine.EnableFullscreen() end

function Engine.DisableFullscreen() end

---@return boolean
function Engine.isFullscreen() end

---@class Entity
---@field ID integer (read-only)
---@field name string
---@overload fun(): Entity
Entity = {}

---@return AudioListener?
function Entity:GetAudioListener() end

---@return AudioSource?
function Entity:GetAudioSource() end

---@return userdata?
function Entity:GetAnimationComponent() end

---@return ScriptComponent?
function Entity:GetScript() end

---@return Tag?
function Entity:GetTag() end

---@return Transform?
function Entity:GetTransform() end

---@return Graphics?
function Entity:GetGraphics() end

---@return Camera?
function Entity:GetCamera() end

---@return Light?
function Entity:GetLight() end

---@return ParticleEmitter?
function Entity:GetParticleEmitter() end

---@return Collider?
function Entity:GetCollider() end

---@return Physics?
function Entity:GetPhysics() end

---@return Button?
function Entity:GetButton() end

---@return Text?
function Entity:GetText() end

---@return Slider?
function Entity:GetSlider() end

---@return Trigger?
function Entity:GetTrigger() end

---@return Behavior?
function Entity:GetBehavior() end

---@return Perception?
function Entity:GetPerception() end

---@return string
function Entity.__ctype() end

---@return string
function Entity.__type() end

---@return Entity
function Entity.__defaultCtor() end

---@class EntityManager
EntityManager = {}

---@param arg1 Entity
function EntityManager.Destroy(arg1) end

---@return integer[]
function EntityManager.GetAllEntities() end

---@param arg1 string
---@return Entity[]
function EntityManager.GetEntitiesWithTag(arg1) end

---@param arg1 string
---@return Entity[]?
---@overload fun(arg1: integer): Entity[]?
function EntityManager.GetEntitiesWithComponent(arg1) end

---@param arg1 string
---@return Entity?
function EntityManager.FindEntityByName(arg1) end

---@return Entity
function EntityManager.SpawnEntity() end

---@param arg1 string
---@return Entity?
function EntityManager.Instantiate(arg1) end

---@param arg1 string
---@param arg2 vec3
---@return Entity?
function EntityManager.InstantiateAt(arg1, arg2) end

---@param arg1 Entity
---@param arg2 integer
---@return boolean
function EntityManager.RemoveComponent(arg1, arg2) end

---@param arg1 Entity
---@return Transform?
function EntityManager.AddTransform(arg1) end

---@param arg1 Entity
---@return Graphics?
function EntityManager.AddGraphics(arg1) end

---@param arg1 Entity
---@return Physics?
function EntityManager.AddPhysics(arg1) end

---@param arg1 Entity
---@return Collider?
function EntityManager.AddCollider(arg1) end

---@class Graphics
---@field texture Texture?
---@field shader Shader?
---@field color vec4
---@field paletteTint number
---@field layer RenderLayerClass
---@field shader_uniforms any (read-only)
---@overload fun(): Graphics
Graphics = {}

---@return string
function Graphics.__ctype() end

---@return string
function Graphics.__type() end

---@return Graphics
function Graphics.__defaultCtor() end

---@class HitResult
---@field hit boolean
---@field hitPosition vec2
---@field hitEntity Entity
---@field hitNormal vec2
---@field hitLineStart vec2
---@field hitLineEnd vec2
HitResult = {}

---@return string
function HitResult.__ctype() end

---@return string
function HitResult.__type() end

---@return HitResult
function HitResult.__defaultCtor() end

---@class Input
Input = {}
Input.KEY_SPACE = 32
Input.KEY_APOSTROPHE = 39
Input.KEY_COMMA = 44
Input.KEY_MINUS = 45
Input.KEY_PERIOD = 46
Input.KEY_SLASH = 47
Input.KEY_0 = 48
Input.KEY_1 = 49
Input.KEY_2 = 50
Input.KEY_3 = 51
Input.KEY_4 = 52
Input.KEY_5 = 53
Input.KEY_6 = 54
Input.KEY_7 = 55
Input.KEY_8 = 56
Input.KEY_9 = 57
Input.KEY_SEMICOLON = 59
Input.KEY_EQUAL = 61
Input.KEY_A = 65
Input.KEY_B = 66
Input.KEY_C = 67
Input.KEY_D = 68
Input.KEY_E = 69
Input.KEY_F = 70
Input.KEY_G = 71
Input.KEY_H = 72
Input.KEY_I = 73
Input.KEY_J = 74
Input.KEY_K = 75
Input.KEY_L = 76
Input.KEY_M = 77
Input.KEY_N = 78
Input.KEY_O = 79
Input.KEY_P = 80
Input.KEY_Q = 81
Input.KEY_R = 82
Input.KEY_S = 83
Input.KEY_T = 84
Input.KEY_U = 85
Input.KEY_V = 86
Input.KEY_W = 87
Input.KEY_X = 88
Input.KEY_Y = 89
Input.KEY_Z = 90
Input.KEY_LEFT_BRACKET = 91
Input.KEY_BACKSLASH = 92
Input.KEY_RIGHT_BRACKET = 93
Input.KEY_GRAVE_ACCENT = 96
Input.KEY_WORLD_1 = 161
Input.KEY_WORLD_2 = 162
Input.KEY_ESCAPE = 256
Input.KEY_ENTER = 257
Input.KEY_BACKSPACE = 259
Input.KEY_INSERT = 260
Input.KEY_DELETE = 261
Input.KEY_RIGHT = 262
Input.KEY_LEFT = 263
Input.KEY_DOWN = 264
Input.KEY_UP = 265
Input.KEY_PAGE_UP = 266
Input.KEY_PAGE_DOWN = 267
Input.KEY_HOME = 268
Input.KEY_END = 269
Input.KEY_CAPS_LOCK = 280
Input.KEY_SCROLL_LOCK = 281
Input.KEY_NUM_LOCK = 282
Input.KEY_PRINT_SCREEN = 283
Input.KEY_PAUSE = 284
Input.KEY_F1 = 290
Input.KEY_F2 = 291
Input.KEY_F3 = 292
Input.KEY_F4 = 293
Input.KEY_F5 = 294
Input.KEY_F6 = 295
Input.KEY_F7 = 296
Input.KEY_F8 = 297
Input.KEY_F9 = 298
Input.KEY_F10 = 299
Input.KEY_F11 = 300
Input.KEY_F12 = 301
Input.KEY_F13 = 302
Input.KEY_F14 = 303
Input.KEY_F15 = 304
Input.KEY_F16 = 305
Input.KEY_F17 = 306
Input.KEY_F18 = 307
Input.KEY_F19 = 308
Input.KEY_F20 = 309
Input.KEY_F21 = 310
Input.KEY_F22 = 311
Input.KEY_F23 = 312
Input.KEY_F24 = 313
Input.KEY_F25 = 314
Input.KEY_KP_0 = 320
Input.KEY_KP_1 = 321
Input.KEY_KP_2 = 322
Input.KEY_KP_3 = 323
Input.KEY_KP_4 = 324
Input.KEY_KP_5 = 325
Input.KEY_KP_6 = 326
Input.KEY_KP_7 = 327
Input.KEY_KP_8 = 328
Input.KEY_KP_9 = 329
Input.KEY_KP_DECIMAL = 330
Input.KEY_KP_DIVIDE = 331
Input.KEY_KP_MULTIPLY = 332
Input.KEY_KP_SUBTRACT = 333
Input.KEY_KP_ADD = 334
Input.KEY_KP_ENTER = 335
Input.KEY_KP_EQUAL = 336
Input.KEY_LEFT_SHIFT = 340
Input.KEY_LEFT_CONTROL = 341
Input.KEY_LEFT_ALT = 342
Input.KEY_LEFT_SUPER = 343
Input.KEY_RIGHT_SHIFT = 344
Input.KEY_RIGHT_CONTROL = 345
Input.KEY_RIGHT_ALT = 346
Input.KEY_RIGHT_SUPER = 347
Input.KEY_MENU = 348
Input.MOUSE_BUTTON_LEFT = 500
Input.MOUSE_BUTTON_RIGHT = 501
Input.MOUSE_BUTTON_MIDDLE = 502

---@param arg1 integer
---@return boolean
function Input.IsKeyDown(arg1) end

---@param arg1 integer
---@return boolean
function Input.IsKeyPressed(arg1) end

---@param arg1 integer
---@return boolean
function Input.IsKeyReleased(arg1) end

---@param arg1 integer
---@return boolean
function Input.IsMouseButtonDown(arg1) end

---@param arg1 integer
---@return boolean
function Input.IsMouseButtonPressed(arg1) end

---@param arg1 integer
---@return boolean
function Input.IsMouseButtonReleased(arg1) end

---@return vec2
function Input.GetCursorPos() end

---@return vec2
function Input.GetCursorPos_Centered() end

---@return vec2
function Input.GetCursorPos_Normalized() end

---@return vec2
function Input.GetCursorPos_NormalCenter() end

---@param arg1 string
---@return boolean
function Input.IsActionDown(arg1) end

---@param arg1 string
---@return boolean
function Input.IsActionPressed(arg1) end

---@param arg1 string
---@return boolean
function Input.IsActionReleased(arg1) end

---@class Light
---@field active boolean
---@field radius number
---@field angle number
---@field isSpotlight boolean
---@field fov number
---@field intensity number
---@field color vec3
---@overload fun(): Light
Light = {}

---@return string
function Light.__ctype() end

---@return string
function Light.__type() end

---@return Light
function Light.__defaultCtor() end

---@class Logging
Logging = {}

---@param arg1 string
function Logging.Log(arg1) end

---@param arg1 string
function Logging.LogWarning(arg1) end

---@param arg1 string
function Logging.LogError(arg1) end

---@param arg1 number
---@param arg2 number
---@param arg3 number
---@return number
function math.smoothstep(arg1, arg2, arg3) end

---@param arg1 number
---@param arg2 number
---@param arg3 number
---@param arg4 number
---@return number
function math.lerp(arg1, arg2, arg3, arg4) end

---@param arg1 number
---@param arg2 number
---@param arg3 number
---@return number
function math.lerp_angle(arg1, arg2, arg3) end

---@class Palette
---@field lightExp number
---@field hueExp number
---@field start vec3
---@field shiftX vec3
---@field endY vec3
Palette = {}

---@class ParticleEmitter
---@field duration number
---@field loop boolean
---@field burst boolean
---@field runOnStart boolean
---@field destroyOnEnd boolean
---@field isEmitting boolean (read-only)
---@field lifetime number (read-only)
---@field particleCount integer (read-only)
---@field isPaused boolean (read-only)
---@field layer RenderLayerClass
---@field texture Texture?
---@field shader Shader?
---@field startColor RangeVec4
---@field endColor vec4
---@field maxParticleCount integer
---@field emissionRate number
---@field innerRadius number
---@field outerRadius number
---@field fov number
---@field emissionAngle number
---@field angleEffectsRotation boolean
---@field particleLifetime RangeNumber
---@field startSize RangeVec2
---@field endSize RangeVec2
---@field startRotation RangeNumber
---@field rotateWithVelocity boolean
---@field tilt number
---@field positionOffset RangeVec2
---@field startSpeed RangeNumber
---@field angleEffectsVelocity boolean
---@field startSpeedDirection RangeNumber
---@field rotationAffectsStartSpeedDirection boolean
---@field startAngularVelocity RangeNumber
---@field acceleration vec2
---@field radialAcceleration number
---@field damping number
---@overload fun(): ParticleEmitter
ParticleEmitter = {}

function ParticleEmitter:Start() end

function ParticleEmitter:TogglePaused() end

function ParticleEmitter:Stop() end

function ParticleEmitter:DoBurst() end

function ParticleEmitter:Clear() end

---@return string
function ParticleEmitter.__ctype() end

---@return string
function ParticleEmitter.__type() end

---@return ParticleEmitter
function ParticleEmitter.__defaultCtor() end

---@class Perception
---@field bHasSight boolean
---@field sightAngle number
---@field sightDistance number
---@field loseSightDistance number
---@field bHasHearing boolean
---@field hearingDistance number
---@overload fun(): Perception
Perception = {}

---@return string
function Perception.__ctype() end

---@return string
function Perception.__type() end

---@return Perception
function Perception.__defaultCtor() end

---@class Physics
---@field velocity vec2
---@field acceleration vec2
---@field oldTransform Transform?
---@field xDir number
---@field yDir number
---@field isGrounded boolean
---@field mass number
---@field gravity boolean
---@field groundNormal vec2
---@overload fun(): Physics
Physics = {}

---@return string
function Physics.__ctype() end

---@return string
function Physics.__type() end

---@return Physics
function Physics.__defaultCtor() end

---@class Random
Random = {}

---@param arg1 integer
---@param arg2 integer
---@return integer
function Random.RangeInt(arg1, arg2) end

---@param arg1 number
---@param arg2 number
---@return number
function Random.RangeFloat(arg1, arg2) end

---@param arg1 vec2
---@param arg2 vec2
---@return vec2
function Random.RangeVec2(arg1, arg2) end

---@param arg1 vec3
---@param arg2 vec3
---@return vec3
function Random.RangeVec3(arg1, arg2) end

---@param arg1 vec4
---@param arg2 vec4
---@return vec4
function Random.RangeVec4(arg1, arg2) end

---@param arg1 string
---@param arg2 string
---@return string
function Random.RangeChar(arg1, arg2) end

---@param arg1 integer
---@param arg2 integer
---@return integer
function Random.RangeAvgInt(arg1, arg2) end

---@param arg1 number
---@param arg2 number
---@return number
function Random.RangeAvgFloat(arg1, arg2) end

---@param arg1 vec2
---@param arg2 vec2
---@return vec2
function Random.RangeAvgVec2(arg1, arg2) end

---@param arg1 vec3
---@param arg2 vec3
---@return vec3
function Random.RangeAvgVec3(arg1, arg2) end

---@param arg1 vec4
---@param arg2 vec4
---@return vec4
function Random.RangeAvgVec4(arg1, arg2) end

---@return integer
function Random.ValInt() end

---@return number
function Random.ValFloat() end

---@return vec2
function Random.ValVec2() end

---@return vec3
function Random.ValVec3() end

---@return vec4
function Random.ValVec4() end

---@return boolean
function Random.ValBool() end

---@return string
function Random.ValChar() end

---@class RangeNumber
---@field min number
---@field max number
---@overload fun(arg1: number, arg2: number): RangeNumber
RangeNumber = {}

---@return number
function RangeNumber:GetRandom() end

---@return RangeNumber
function RangeNumber.new() end

---@return string
function RangeNumber.__ctype() end

---@return string
function RangeNumber.__type() end

---@return RangeNumber
function RangeNumber.__defaultCtor() end

---@class RangeVec2
---@field min vec2
---@field max vec2
---@overload fun(arg1: vec2, arg2: vec2): RangeVec2
RangeVec2 = {}

---@return vec2
function RangeVec2:GetRandom() end

---@return RangeVec2
function RangeVec2.new() end

---@return string
function RangeVec2.__ctype() end

---@return string
function RangeVec2.__type() end

---@return RangeVec2
function RangeVec2.__defaultCtor() end

---@class RangeVec3
---@field min vec3
---@field max vec3
---@overload fun(arg1: vec3, arg2: vec3): RangeVec3
RangeVec3 = {}

---@return vec3
function RangeVec3:GetRandom() end

---@return RangeVec3
function RangeVec3.new() end

---@return string
function RangeVec3.__ctype() end

---@return string
function RangeVec3.__type() end

---@return RangeVec3
function RangeVec3.__defaultCtor() end

---@class RangeVec4
---@field min vec4
---@field max vec4
---@overload fun(arg1: vec4, arg2: vec4): RangeVec4
RangeVec4 = {}

---@return vec4
function RangeVec4:GetRandom() end

---@return RangeVec4
function RangeVec4.new() end

---@return string
function RangeVec4.__ctype() end

---@return string
function RangeVec4.__type() end

---@return RangeVec4
function RangeVec4.__defaultCtor() end

---@class RenderLayer
---@field Background RenderLayerClass
---@field Object RenderLayerClass
---@field Foreground RenderLayerClass
---@field UI RenderLayerClass
RenderLayer = {}

---@class RenderLayerClass
---@overload fun(): RenderLayerClass
RenderLayerClass = {}

---@return string
function RenderLayerClass.__ctype() end

---@return string
function RenderLayerClass.__type() end

---@return RenderLayerClass
function RenderLayerClass.__defaultCtor() end

---@class ReverbZone
---@field Radius number
---@field Intensity number
---@field Preset string
---@field DecayTime number
---@field EarlyDelay number
---@field LateDelay number
---@field HFReference number
---@field HFDecayRatio number
---@field Diffusion number
---@field Density number
---@field LowShelfFrequency number
---@field LowShelfGain number
---@field HighCut number
---@field EarlyLateMix number
---@field WetLevel number
---@overload fun(): ReverbZone
ReverbZone = {}

---@return string
function ReverbZone.__ctype() end

---@return string
function ReverbZone.__type() end

---@return ReverbZone
function ReverbZone.__defaultCtor() end

---@class Save
Save = {}

---@param arg1 string
---@param arg2 integer
---@param arg3 boolean
---@return integer
function Save.GetInt(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 integer
---@param arg3 boolean
function Save.SetInt(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 number
---@param arg3 boolean
---@return number
function Save.GetFloat(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 number
---@param arg3 boolean
function Save.SetFloat(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 string
---@param arg3 boolean
---@return string
function Save.GetString(arg1, arg2, arg3) end

---@param arg1 string
---@param arg2 string
---@param arg3 boolean
function Save.SetString(arg1, arg2, arg3) end

---@class SceneSystem
SceneSystem = {}

---@param arg1 string
---@return boolean
function SceneSystem.LoadScene(arg1) end

---@param arg1 string
---@return boolean
function SceneSystem.UnloadScene(arg1) end

---@param arg1 string
function SceneSystem.SwitchScene(arg1) end

---@return string
function SceneSystem.ActiveScene() end

function SceneSystem.Reload() end

---@param arg1 string
---@return boolean
function SceneSystem.IsLoaded(arg1) end

---@param arg1 string
function SceneSystem.AppendToActiveScene(arg1) end

---@param arg1 string
---@param arg2 Entity
function SceneSystem.AppendToActiveSceneAndParent(arg1, arg2) end

---@class Script
---@field entity Entity the entity whose script instance this is (set by the runtime)
Script = {}

---@return string
function Script.__ctype() end

---@return string
function Script.__type() end

---@return Script
function Script.__defaultCtor() end

---@class ScriptComponent
---@field data any
---@field name string (read-only) the class name that the script refresh recorded in this component's data at start-up or when the script's file changed. Every entity of a running scene is a copy (switching to a scene copies its stored world; Instantiate copies an archetype) and a copy records no name, so a running script reads "" here: tell scripts apart by a field of their own instead.
ScriptComponent = {}

---@return string
function ScriptComponent.__ctype() end

---@return string
function ScriptComponent.__type() end

---@return ScriptComponent
function ScriptComponent.__defaultCtor() end

---@class Shader
Shader = {}

---@return string
function Shader.__ctype() end

---@return string
function Shader.__type() end

---@return Shader
function Shader.__defaultCtor() end

---@class Shape
---@overload fun(): Shape
Shape = {}

---@return string
function Shape.__ctype() end

---@return string
function Shape.__type() end

---@return Shape
function Shape.__defaultCtor() end

---@class ShapeEnum
ShapeEnum = {}
ShapeEnum.Circle = 0
ShapeEnum.Line = 2
ShapeEnum.Triangle = 3
ShapeEnum.Square = 4

---@class Slider
---@field value number
---@field min number
---@field max number
---@field minPos number
---@field maxPos number
---@field wholeNumbers boolean
---@field hoverTint vec4
---@field pressedTint vec4
---@overload fun(): Slider
Slider = {}

---@return string
function Slider.__ctype() end

---@return string
function Slider.__type() end

---@return Slider
function Slider.__defaultCtor() end

---@class Stimulus
---@field instigator Entity
---@field location vec2
---@field strength number
---@field age number
---@field type integer
---@field successfulSense boolean
Stimulus = {}

---@class StimulusType
StimulusType = {}
StimulusType.NONE = 0
StimulusType.SIGHT = 1
StimulusType.HEARING = 2

---@class Tag
---@field text string
---@overload fun(): Tag
Tag = {}

---@return string
function Tag.__ctype() end

---@return string
function Tag.__type() end

---@return Tag
function Tag.__defaultCtor() end

---@class Text
---@field text string
---@field offset vec3
---@field color vec4
---@field size number
---@overload fun(): Text
Text = {}

---@return string
function Text.__ctype() end

---@return string
function Text.__type() end

---@return Text
function Text.__defaultCtor() end

---@class Texture
Texture = {}

---@return string
function Texture.__ctype() end

---@return string
function Texture.__type() end

---@return Texture
function Texture.__defaultCtor() end

---@class Time
---@field deltaTime number (read-only)
---@field fixedDeltaTime number (read-only)
---@field unscaledDeltaTime number (read-only)
---@field unscaledFixedDeltaTime number (read-only)
---@field timeSinceStartup number (read-only)
---@field timeScale number
Time = {}

---@class Transform
---@field position vec3
---@field scale vec2
---@field rotation number
---@field GlobalPosition vec3
---@field GlobalScale vec2
---@field GlobalRotation number
---@field parent Transform?
---@field up vec3 (read-only)
---@field down vec3 (read-only)
---@field left vec3 (read-only)
---@field right vec3 (read-only)
---@field localUp vec3 (read-only)
---@field localDown vec3 (read-only)
---@field localLeft vec3 (read-only)
---@field localRight vec3 (read-only)
---@overload fun(): Transform
Transform = {}

---@param arg1 Transform?
function Transform:AddChild(arg1) end

---@param arg1 Transform?
function Transform:RemoveChild(arg1) end

---@param arg1 vec3
---@return vec3
function Transform:LocalPositionToWorld(arg1) end

---@param arg1 vec3
---@return vec3
function Transform:WorldPositionToLocal(arg1) end

---@param arg1 vec2
---@return vec2
function Transform:LocalScaleToWorld(arg1) end

---@param arg1 vec2
---@return vec2
function Transform:WorldScaleToLocal(arg1) end

---@param arg1 number
---@return number
function Transform:LocalRotationToWorld(arg1) end

---@param arg1 number
---@return number
function Transform:WorldRotationToLocal(arg1) end

---@return string
function Transform.__ctype() end

---@return string
function Transform.__type() end

---@return Transform
function Transform.__defaultCtor() end

---@class Trigger
---@field channel string
---@field targetFunction string
---@overload fun(arg1: Trigger): Trigger
Trigger = {}

---@return integer
function Trigger:Fire() end

---@return string
function Trigger.__ctype() end

---@return string
function Trigger.__type() end

---@return Trigger
function Trigger.__defaultCtor() end

---@class TriggerSystem
TriggerSystem = {}

---@param arg1 string
---@return integer
function TriggerSystem.FireChannel(arg1) end

---@class vec2
---@field x number
---@field y number
---@operator add(vec2?): vec2
---@operator sub(vec2?): vec2
---@operator mul(number): vec2
---@operator mul(vec2): vec2
---@operator unm: vec2
---@operator len: number
---@overload fun(arg1: number, arg2: number): vec2
vec2 = {}

---@return number
function vec2:length() end

---@return vec2
function vec2:normalize() end

---@param arg1 vec2?
---@return number
function vec2:dot(arg1) end

---@param arg1 vec2?
---@return number
function vec2:angleBetween(arg1) end

---@param arg1 vec2?
---@param arg2 number
---@param arg3 number
---@return vec2
function vec2:lerp(arg1, arg2, arg3) end

---@param arg1 vec2?
---@return number
function vec2:distance(arg1) end

---@param arg1 number?
---@param arg2 number?
---@return vec2
---@overload fun(arg1: vec2): vec2
---@overload fun(arg1: vec3): vec2
---@overload fun(arg1: vec4): vec2
function vec2.new(arg1, arg2) end

---@return string
function vec2.__ctype() end

---@return string
function vec2.__type() end

---@return vec2
function vec2.__defaultCtor() end

---@class vec3
---@field x number
---@field y number
---@field z number
---@operator add(vec3?): vec3
---@operator sub(vec3?): vec3
---@operator mul(number): vec3
---@operator mul(vec3): vec3
---@operator unm: vec3
---@operator len: number
---@overload fun(arg1: number, arg2: number, arg3: number): vec3
vec3 = {}

---@return number
function vec3:length() end

---@return vec3
function vec3:normalize() end

---@param arg1 vec3?
---@return number
function vec3:dot(arg1) end

---@param arg1 vec3?
---@return number
function vec3:angleBetween(arg1) end

---@param arg1 vec3?
---@param arg2 number
---@param arg3 number
---@return vec3
function vec3:lerp(arg1, arg2, arg3) end

---@param arg1 vec3?
---@return number
function vec3:distance(arg1) end

---@param arg1 vec3?
---@return vec3
function vec3:cross(arg1) end

---@param arg1 number?
---@param arg2 number?
---@param arg3 number?
---@return vec3
---@overload fun(arg1: vec3): vec3
---@overload fun(arg1: vec2, arg2: number?): vec3
---@overload fun(arg1: vec4): vec3
function vec3.new(arg1, arg2, arg3) end

---@return string
function vec3.__ctype() end

---@return string
function vec3.__type() end

---@return vec3
function vec3.__defaultCtor() end

---@class vec4
---@field x number
---@field y number
---@field z number
---@field w number
---@operator add(vec4?): vec4
---@operator sub(vec4?): vec4
---@operator mul(number): vec4
---@operator mul(vec4): vec4
---@operator unm: vec4
---@operator len: number
---@overload fun(arg1: number, arg2: number, arg3: number, arg4: number): vec4
vec4 = {}

---@return number
function vec4:length() end

---@return vec4
function vec4:normalize() end

---@param arg1 vec4?
---@return number
function vec4:dot(arg1) end

---@param arg1 vec4?
---@return number
function vec4:angleBetween(arg1) end

---@param arg1 vec4?
---@param arg2 number
---@param arg3 number
---@return vec4
function vec4:lerp(arg1, arg2, arg3) end

---@param arg1 vec4?
---@return number
function vec4:distance(arg1) end

---@param arg1 number?
---@param arg2 number?
---@param arg3 number?
---@param arg4 number?
---@return vec4
---@overload fun(arg1: vec4): vec4
---@overload fun(arg1: vec3, arg2: nil, arg3: nil, arg4: number?): vec4
---@overload fun(arg1: vec2, arg2: nil, arg3: number?, arg4: number?): vec4
function vec4.new(arg1, arg2, arg3, arg4) end

---@return string
function vec4.__ctype() end

---@return string
function vec4.__type() end

---@return vec4
function vec4.__defaultCtor() end

---@param arg1 Entity
---@return AudioListener?
function GetAudioListener(arg1) end

---@param arg1 Entity
---@return AudioSource?
function GetAudioSource(arg1) end

---@param arg1 Entity
---@return ReverbZone?
function GetReverbZone(arg1) end

---@param arg1 Entity
---@return ScriptComponent?
function GetScript(arg1) end

---@param arg1 Entity
---@return Tag?
function GetTag(arg1) end

---@param arg1 Entity
---@return Transform?
function GetTransform(arg1) end

---@return Palette?
function getActivePalette() end

---@param arg1 Entity
---@return Graphics?
function GetGraphics(arg1) end

---@param arg1 Entity
---@return Light?
function GetLight(arg1) end

---@param arg1 Entity
---@return Collider?
function GetCollider(arg1) end

---@param arg1 Entity
---@return Physics?
function GetPhysics(arg1) end

---@param arg1 Entity
---@return Button?
function GetButton(arg1) end

---@param arg1 Entity
---@return Text?
function GetText(arg1) end

---@param arg1 Entity
---@return Slider?
function GetSlider(arg1) end

---@param arg1 Entity
---@return Trigger?
function GetTrigger(arg1) end
