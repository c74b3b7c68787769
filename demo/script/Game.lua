-- The demo game. The packer stores this file as the code image
-- Assets/App/Configs/script/TavroProject.dll.bytes; the chunk returns the table of classes, and
-- 'TavroProject.Game' is the entry class the shell drives.
-- The chunk runs before the shell binds its classes: they are looked up in Awake.
local Loader, I18N, I18NLoader, Timer, Native, VideoTrigger

local languages = {'en', 'de', 'zh-cn'}
local state = {lang = 1, track = 1, shots = 0, picked = nil, news = nil, motd = nil, videoEnded = false}
local ui = {}
local table_ = nil
local clones = {}  -- list clone -> the index it shows

local function tr(key, arg)
  local text = table_ and table_:Load(key) or key
  if arg ~= nil then text = (text:gsub('{0}', tostring(arg))) end
  return text
end

local function find(path)
  local t = ui.root.transform:Find(path)
  if not t and ui.overlay then t = ui.overlay.transform:Find(path) end
  return t and t.gameObject or nil
end

local function setText(path, text)
  local o = find(path)
  if o then o:GetComponent('Text').text = text end
end

local function setLabel(path, text)
  local o = find(path)
  if not o then return end
  local control = o:GetComponent('Vestan.UI.Button') or o:GetComponent('Check')
  control.Text = text
end

local function showStatus()
  if state.picked then
    setText('Header/Status', tr('list/picked', state.picked))
  elseif state.videoEnded then
    setText('Header/Status', tr('video/ended'))
  elseif state.shots > 0 and state.lastShot then
    setText('Header/Status', state.lastShot)
  else
    setText('Header/Status', tr('main/status'))
  end
end

-- Texts come from the language's table; pictures follow through the I18N component of the
-- banner template, loaded again for the new language.
local function applyLanguage()
  local lang = languages[state.lang]
  I18N.Language = lang
  table_ = I18NLoader.Get('language', lang, 'lang')
  setText('Header/Title', tr('main/title'))
  setText('Header/Motd', state.motd or '')
  setLabel('Header/Lang', tr('button/lang'))
  setLabel('Header/Music', tr('button/music'))
  setLabel('Header/Popup', tr('button/popup'))
  setLabel('Header/Shot', tr('button/shot'))
  setLabel('Header/Video', tr('button/video'))
  setLabel('Header/Sound', tr('check/sound'))
  setLabel('PopupPanel/Close', tr('button/close'))
  setText('PopupPanel/Text', tr('popup/text'))
  setText('VideoPanel/Text', tr('video/text'))
  setText('Footer/News', state.news or tr('news/waiting'))
  for clone, index in pairs(clones) do
    if not IsNull(clone) then clone.transform:Find('Label').gameObject:GetComponent('Text').text = tr('list/item', index + 1) end
  end
  showStatus()
  if ui.banner and not IsNull(ui.banner) then Engine.World.Destroy(ui.banner) end
  ui.banner = Loader.LoadGameObject('ui/banner', find('Header/Banner').transform)
end

-- Portrait screens stack the header, the list and the footer; a landscape one puts the list in a
-- right-hand column beside the other two. Offsets are in canvas units (the scene's numbers).
local function fitLayout()
  local area = ui.root.transform.rect
  local wide = area.width > area.height
  if wide == ui.wide then return end
  ui.wide = wide
  local column = wide and 0.5 or 1
  find('Header').transform.anchorMax = Engine.Vector2(column, 1)
  find('Footer').transform.anchorMax = Engine.Vector2(column, 0)
  local list = find('List').transform
  list.anchorMin = Engine.Vector2(wide and 0.5 or 0, 0)
  list.offsetMin = wide and Engine.Vector2(0, 20) or Engine.Vector2(40, 200)
  list.offsetMax = wide and Engine.Vector2(-40, -30) or Engine.Vector2(-40, -620)
end

local function playTrack(track)
  state.track = track
  ui.music:Play(ui.clips[track])
end

-- The native activity answers these; a host without one (plain `vestan run`) has none.
local function askNative(kind, data)
  local ok, answer = pcall(Native.Call, kind, data)
  if ok then return answer end
  print('demo: no native answer to ' .. kind)
  return nil
end

local function fetchNews()
  local server = askNative('demoServer', '')
  if not server then
    state.news = tr('news/offline')
    setText('Footer/News', state.news)
    return
  end
  Vestan.Network.SharedNetwork():Load(server .. 'news/news.txt', function(bytes)
    state.news = bytes:gsub('%s+$', '')
    setText('Footer/News', state.news)
  end, function(err)
    print('news: ' .. err)
    state.news = tr('news/offline')
    setText('Footer/News', state.news)
  end)
end

local actions = {}
function actions.lang()
  state.lang = state.lang % #languages + 1
  applyLanguage()
end
function actions.music() playTrack(3 - state.track) end
-- The popup opens over the main view, which blurs behind it; its render window shows the
-- turning cube, bound to the window so it lives only while the popup is open.
function actions.popup()
  find('PopupPanel'):SetActive(true)
  if not ui.watching then
    ui.window:Monitoring(ui.cube, true)
    ui.watching = true
  end
  ui.blur.enabled = true
  ui.blur:SetBlur(0)
  ui.blur:DOBlur(96, 0.25)
end
function actions.close()
  find('PopupPanel'):SetActive(false)
  ui.blur:SetBlur(0)
  ui.blur.enabled = false
end
function actions.sound()
  local check = find('Header/Sound'):GetComponent('Check')
  check.isOn = not check.isOn
  if check.isOn then playTrack(state.track) else ui.music:Stop() end
end
function actions.shot()
  state.shots = state.shots + 1
  state.picked = nil
  state.videoEnded = false
  local saved = askNative('screenshot', 'shot-' .. state.shots)
  state.lastShot = saved and tr('shot/saved', saved) or tr('shot/none')
  showStatus()
end
-- The clip plays through the video trigger on Main/Video; its events come back as triggers of
-- this view. The button stops a playing clip.
function actions.video()
  if ui.video.isPlaying then
    VideoTrigger.Stop()
    return
  end
  state.videoEnded = false
  find('VideoPanel'):SetActive(true)
  VideoTrigger.Play('demo', 1)
end
function actions.video_started() print('demo: the video plays, ' .. ui.video.frameCount .. ' frames') end
function actions.video_end()
  find('VideoPanel'):SetActive(false)
  state.videoEnded = true
  state.picked = nil
  showStatus()
end
function actions.item(sender)
  state.picked = (clones[sender] or 0) + 1
  showStatus()
end

local Game = {}

function Game.Awake()
  Loader, I18N, I18NLoader = Vestan.Core.Loader, Vestan.Support.I18N, Vestan.Support.I18NLoader
  Timer, Native = Vestan.Timer, Vestan.External.ExternalInterface
  VideoTrigger = Vestan.Support.VideoTrigger
  print('demo: the game script starts')
  state.motd = Loader.LoadText('update/motd', '.txt') or Loader.LoadText('text/motd', '.txt')
  if state.motd then state.motd = state.motd:gsub('%s+$', '') end
  -- The layout is drawn for 16:9; a taller phone keeps the main view clear of its top and bottom
  -- edges (the notch and the home bar) by the inset this computes.
  Vestan.Support.MobileAdaptation.Compute(16 / 9)
end

function Game.Update()
  if ui.root and not IsNull(ui.root) then fitLayout() end
  if ui.cube and not IsNull(ui.cube) and ui.cube.activeInHierarchy then
    local t = Engine.Time.time
    ui.cube.transform.localEulerAngles = Engine.Vector3(25 + 10 * math.sin(t), t * 90 % 360, 0)
  end
end
function Game.OnDestroy() print('demo: the game script ends') end
function Game.OnApplicationPause(paused) end

function Game.StartView(id, name, object)
  if name ~= 'main' then return end
  ui.root = object
  ui.view = object:GetComponent('View')
  object:AddComponent('MobileAdaptation')
  fitLayout()
  ui.music = Engine.SceneObject.Find('Music'):GetComponent('AudioPlayer')
  ui.clips = {Loader.LoadAudio('music/theme_a', '.ogg'), Loader.LoadAudio('music/theme_b', '.ogg')}
  ui.overlay = Engine.SceneObject.Find('Overlay')
  ui.list = find('List'):GetComponent('ScrollList')
  ui.blur = Engine.SceneObject.Find('UICamera'):GetComponent('CameraBlur')
  ui.window = find('PopupPanel/Window'):GetComponent('Window')
  ui.cube = Loader.LoadGameObject('stage/cube', Engine.SceneObject.Find('Global/Stage').transform)
  ui.video = Engine.SceneObject.Find(VideoTrigger.defaultObjectName):GetComponent('VideoTrigger')
  -- One texture for the player's life: the screen holds it before anything plays.
  find('VideoPanel/Screen'):GetComponent('RawImage').texture = ui.video.video.texture
  ui.list.handleRenderer:Add(function(index, clone)
    clones[clone] = index
    clone.transform:Find('Label').gameObject:GetComponent('Text').text = tr('list/item', index + 1)
  end)
  ui.list.handleSelected:Add(function(index, clone)
    state.picked = index + 1
    showStatus()
  end)
  ui.view.handleTrigger:Add(function(sender, type, data)
    local action = actions[data]
    if action then action(sender) end
  end)
  -- The update brings a new picture; the shipped content has none.
  if Loader.LoadText('update/motd', '.txt') then Loader.LoadGameObject('update/star', find('Header/Star').transform) end
  applyLanguage()
  ui.list.ItemCount = 1000
  find('Header/Sound'):GetComponent('Check').isOn = true
  playTrack(1)
  fetchNews()
  Timer.Every(0.25, function() setText('Footer/Frames', tr('main/frames', Engine.Time.frameCount)) end)
  print('demo: main view ready')
end

function Game.CloseView(id, name) end
function Game.OnMessage(text) print('demo: message ' .. text) end
function Game.OnGlobalException(message, data) print('demo: error ' .. tostring(message) .. ' ' .. tostring(data)) end

return {['TavroProject.Game'] = Game}
