-- Drives Ardour's headless session tool (ardour7-lua) for the real-host tests, one step a run, and
-- prints what it sees one fact a line for the test to read:
--   LISTED <type> <unique id> <name> <path>    every Moonsift the plug-in manager offers
--   INSERTED <name> <latency>                   the plug-in put on the track
--   VALUE <label> <value>                       each of the plug-in's parameters as Ardour reads it
-- Usage: ardour7-lua ardour-session.lua STEP SESSION_FOLDER [argument...]
--   record  FOLDER SECONDS           a new session whose one stereo track holds a take of that length
--   insert  FOLDER lv2|vst3 ID       the plug-in added to the track (by LV2 URI or VST3 name)
--   set     FOLDER LABEL VALUE       one parameter set, in the units Ardour reads it in
--   show    FOLDER                   the session opened again, and nothing changed
--   bounce  FOLDER NAME              the take bounced through the track's plug-ins into new files
-- Every step but show saves the session. The engine is Ardour's Dummy backend: no sound card.

local step, folder = arg[1], arg[2]
local name = "moonsift"
local track_name = "source"

local function fail(message)
    print("FAILED " .. message)
    os.exit(1)
end

-- Lets the engine run the plug-in for a while, as a user's session would before anyone looks at it.
local function run_engine(seconds)
    for _ = 1, math.floor(seconds * 50) do
        ARDOUR.LuaAPI.usleep(20000)
    end
end

local function moonsift_insert(session)
    local track = session:route_by_name(track_name)
    if track:isnil() then fail("the session has no track " .. track_name) end
    for i = 0, 8 do
        local processor = track:nth_plugin(i)
        if processor:isnil() then break end
        local insert = processor:to_insert()
        if insert:plugin(0):name() == "Moonsift" then return insert end
    end
    fail("no Moonsift on the track")
end

-- LV2 parameters are the plug-in's patch properties (Ardour's PluginPropertyAutomation, in their own
-- units); a VST3's are its normalised controls.
-- Ardour 7.3 does not name PluginPropertyAutomation in Lua's ARDOUR.AutomationType.
local plugin_property_automation = 8

local function controls(insert)
    local found = {}
    local automatable = insert:to_automatable()
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(parameter, false)
        local kind = parameter:type()
        if kind == plugin_property_automation or
            (kind == ARDOUR.AutomationType.PluginAutomation and insert:plugin(0):get_info().type == ARDOUR.PluginType.VST3) then
            found[#found + 1] = {label = control:desc().label, control = control}
        end
    end
    return found
end

local function print_values(insert)
    for _, entry in ipairs(controls(insert)) do
        print(string.format("VALUE %s %.9g", entry.label, entry.control:get_value()))
    end
end

local function save(session)
    if session:save_state("", false, false, false, false, false) ~= 0 then fail("the session did not save") end
end

if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then fail("no Dummy backend") end

if step == "record" then
    local session = create_session(folder, name, 48000)
    if not session then fail("no session made in " .. folder) end
    local tracks = session:new_audio_track(2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true)
    local armed = tracks:front():rec_enable_control()
    armed:set_value(1, PBD.GroupControlDisposition.NoGroup)
    session:maybe_enable_record(false)
    session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    run_engine(tonumber(arg[3]))
    session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    -- On a busy machine the butler can still be closing the capture when a fixed pause ends: a take saved
    -- then is a region of no length, which no later step can bounce.
    local take_length = 0
    for _ = 1, 1500 do
        run_engine(0.02)
        if session:transport_stopped() and not session:actively_recording() then
            for region in tracks:front():playlist():region_list():iter() do
                take_length = region:length():samples()
            end
            if take_length > 0 then break end
        end
    end
    if take_length <= 0 then fail("the recording made no take") end
    print(string.format("TAKE %d", take_length))
    armed:set_value(0, PBD.GroupControlDisposition.NoGroup)
    -- The take is replaced by the test's file: no fade of Ardour's may touch it.
    session:cfg():set_use_transport_fades(false)
    session:cfg():set_use_region_fades(false)
    session:cfg():set_use_monitor_fades(false)
    for region in tracks:front():playlist():region_list():iter() do
        local audio = region:to_audioregion()
        audio:set_fade_in_active(false)
        audio:set_fade_out_active(false)
    end
    save(session)
elseif step == "insert" then
    local session = load_session(folder, name)
    if not session then fail("the session did not open") end
    local kind, id = arg[3], arg[4]
    local types = {lv2 = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3}
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if string.find(info.name, "Moonsift", 1, true) then
            local type_name = info.type == ARDOUR.PluginType.LV2 and "lv2" or
                (info.type == ARDOUR.PluginType.VST3 and "vst3" or tostring(info.type))
            print(string.format("LISTED %s %s %s %s", type_name, info.unique_id, info.name:gsub(" ", "_"), info.path))
        end
    end
    local processor = ARDOUR.LuaAPI.new_plugin(session, id, types[kind], "")
    if processor:isnil() then fail("Ardour did not load " .. id) end
    local track = session:route_by_name(track_name)
    if track:add_processor_by_index(processor, 0, nil, true) ~= 0 then fail("the track refused the plug-in") end
    run_engine(0.5)
    local insert = processor:to_insert()
    print(string.format("INSERTED %s %d", insert:plugin(0):name(), insert:signal_latency()))
    print_values(insert)
    save(session)
elseif step == "set" or step == "show" then
    local session = load_session(folder, name)
    if not session then fail("the session did not open") end
    local insert = moonsift_insert(session)
    if step == "set" then
        local set = false
        for _, entry in ipairs(controls(insert)) do
            if entry.label == arg[3] then
                entry.control:set_value(tonumber(arg[4]), PBD.GroupControlDisposition.NoGroup)
                set = true
            end
        end
        if not set then fail("no parameter " .. arg[3]) end
    end
    run_engine(0.5)
    print_values(insert)
    if step == "set" then save(session) end
elseif step == "bounce" then
    local session = load_session(folder, name)
    if not session then fail("the session did not open") end
    local track = session:route_by_name(track_name):to_track()
    local take = nil
    for region in track:playlist():region_list():iter() do take = region end
    if not take then fail("the track holds no take") end
    if take:length():samples() <= 0 then fail("the take has no length") end
    -- Up to the track's outputs, so through the plug-in and the fader, as Ardour's own bounce does.
    local bounced = track:bounce_range(take:position():samples(), (take:position() + take:length()):samples(),
        ARDOUR.InterThreadInfo(), track:main_outs(), false, arg[3])
    if bounced:isnil() then fail("the bounce made no region") end
    save(session)
else
    fail("unknown step " .. tostring(step))
end
close_session()
