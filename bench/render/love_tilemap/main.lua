-- Hand-run peer of bench/render/tilemap_bench.cpp (not run by the tests): a
-- 256 x 256 map of 16 x 16 tiles from a 16-tile set (4 x 4 tiles of 16 x 16
-- with a 1-pixel border each, 72 x 72 image), drawn every frame through a
-- LOVE 11.4 SpriteBatch into a 640 x 480 canvas scrolled by a pixel per
-- frame, only the visible cells (41 x 31, the partly visible edges included)
-- rebuilt into the batch each frame as the engine's tile maps do; the
-- GPU's work is finished each frame by a one-pixel read-back. Run headless
-- with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_tilemap
-- It prints the mean nanoseconds per visible cell over 200 frames and quits;
-- compare with BM_TilemapFastPath of tilemap_bench on the same machine.

local MAP, TILE, BORDER, COLUMNS, TILES = 256, 16, 1, 4, 16
local WIDTH, HEIGHT, FRAMES = 640, 480, 200
local image, canvas, batch, quads, cells
local frame, total, drawn = 0, 0, 0

function love.load()
    love.window.setMode(WIDTH, HEIGHT, {vsync = 0})
    local side = COLUMNS * (TILE + 2 * BORDER)
    local data = love.image.newImageData(side, side)
    data:mapPixel(function(x, y)
        return ((x * 9) % 256) / 255, ((y * 5) % 256) / 255, 0.5, 1
    end)
    image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    canvas = love.graphics.newCanvas(WIDTH, HEIGHT)
    quads = {}
    for t = 0, TILES - 1 do
        local column, row = t % COLUMNS, math.floor(t / COLUMNS)
        quads[t] = love.graphics.newQuad(BORDER + column * (TILE + 2 * BORDER), BORDER + row * (TILE + 2 * BORDER),
                                         TILE, TILE, side, side)
    end
    -- The same cells as the engine's map: tile (i * 7 + 3) % 15 + 1 of cell i.
    cells = {}
    for i = 0, MAP * MAP - 1 do
        cells[i] = (i * 7 + 3) % 15 + 1
    end
    batch = love.graphics.newSpriteBatch(image, 48 * 48, "stream")
end

function love.draw()
    local start = love.timer.getTime()
    local scroll = frame % (MAP * TILE - WIDTH)
    local firstColumn = math.floor(scroll / TILE)
    local endColumn = math.min(math.floor((scroll + WIDTH + TILE) / TILE), MAP)
    local endRow = math.min(math.floor((HEIGHT + TILE) / TILE), MAP)
    batch:clear()
    local count = 0
    for row = 0, endRow - 1 do
        for column = firstColumn, endColumn - 1 do
            batch:add(quads[cells[row * MAP + column] - 1], column * TILE - scroll, row * TILE)
            count = count + 1
        end
    end
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.draw(batch)
    love.graphics.setCanvas()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
    total = total + (love.timer.getTime() - start)
    drawn = drawn + count
    frame = frame + 1
    if frame == FRAMES then
        print(string.format("LOVE: %.1f ns per visible cell (%d cells per frame)", total / drawn * 1e9,
                            math.floor(drawn / FRAMES)))
        love.event.quit()
    end
end
