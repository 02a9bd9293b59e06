/*
 * Builds fonts from pictures and byte tables, lays text out and draws it as textured quads. init
 * loads the pages, and each table byte fills an entry of the shared 256-entry glyph array, which
 * points back at its page. The print methods turn characters into placements for addChar, which
 * appends a quad to the mesh of the glyph's page and marks that page changed; render then lets
 * each page copy its mesh into device buffers if needed and draw. init must precede printing, and
 * clearText a new frame's text, or the old quads are drawn again.
 */
#include "effects/Effect13.h"

#include <cstring>

#include "effects/BlendedDrawing.h"
#include "effects/FlatQuad.h"
#include "effects/FullScreenDrawing.h"
#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/wFile.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

constexpr float kSpaceWidth = 0.7f;
constexpr int kInkBrightness = 50;
constexpr int kCornersPerQuad = 4;
constexpr int kIndicesPerQuad = 6;
constexpr int kFirstQuads = 64;

bool isInk(uint32_t pixel) {
  const int sum = static_cast<int>((pixel >> 16) & 0xFF) + static_cast<int>((pixel >> 8) & 0xFF) +
                  static_cast<int>(pixel & 0xFF);
  // The plain average of red, green and blue decides, alpha left out, and the division drops the
  // remainder: a sum of 152 gives 50 and is not ink, 153 gives 51 and is.
  return sum / 3 > kInkBrightness;
}

// Fonts of one kind read the same tables (the loading screen's and a
// part's own): a damaged table is told once a run, and again only when what
// is wrong with it has changed. One entry per table file.
bool toldBefore(const String& path, const String& text) {
  struct Told {
    String path;
    String text;
  };
  static Array<Told> told;
  for (int i = 0; i < told.getCount(); ++i) {
    if (!(told[i].path == path)) continue;
    if (told[i].text == text) return true;
    told[i].text = text;
    return false;
  }
  told.add(Told{path, text});
  return false;
}

VertexFormat quadVertexFormat() {
  VertexFormat format;
  format.useNormal(false);
  format.setTexCoordSetCount(1);
  return format;
}

}  // namespace

// FontPage -------------------------------------------------------------------

int FontPage::pictureWidth() const {
  RefPtr<Image> picture = texture.isNull() ? RefPtr<Image>() : texture->getImage(0);
  return picture.isNull() ? 0 : picture->getWidth();
}

int FontPage::pictureHeight() const {
  RefPtr<Image> picture = texture.isNull() ? RefPtr<Image>() : texture->getImage(0);
  return picture.isNull() ? 0 : picture->getHeight();
}

// An empty page returns before the dirty test, so its flag stays set until there is text to write.
// reserve runs ahead of writeQuads because it may replace the vertex buffer, and a new one lacks
// the quads until they are copied in.
void FontPage::draw(Renderer* renderer) {
  const int quads = quadCount();
  if (quads == 0) return;
  if (displayDirty) {
    reserve(renderer, quads);
    writeQuads();
    displayDirty = false;
  }
  if (vertices.isNull()) return;
  renderer->setTexture(0, texture.get());
  renderer->drawIndexedTriangles(vertices, indices, 0, quads * 2);
}

// Buffers for at least `quads` characters; they grow by doubling, so a
// steady amount of text makes them once.
void FontPage::reserve(Renderer* renderer, int quads) {
  if (quads <= capacity) return;
  int wanted = capacity > 0 ? capacity : kFirstQuads;
  while (wanted < quads) wanted *= 2;
  // Doubling from 64 reaches 16384 exactly; 100 quads, for example, get room for 128. The ceiling
  // comes from the 16-bit indices: 16384 quads have 65536 corners, the last numbered 65535.
  if (wanted > kMaxQuads) wanted = kMaxQuads;
  VertexFormat format = quadVertexFormat();
  vertices = renderer->createVertexBuffer();
  vertices->create(wanted * kCornersPerQuad, &format, VertexBuffer::kDynamic);
  indices = renderer->createIndexBuffer();
  indices->create(wanted * kIndicesPerQuad, false);
  uint16_t* index = indices->lock(0, -1, false);
  if (index == nullptr) {
    // Without indices the vertex buffer is given up too: draw then skips the page, and the zero
    // capacity makes the next reserve start over.
    vertices = RefPtr<VertexBuffer>();
    capacity = 0;
    return;
  }
  static const int kPattern[kIndicesPerQuad] = {0, 1, 2, 2, 3, 0};
  for (int q = 0; q < wanted; ++q) {
    for (int k = 0; k < kIndicesPerQuad; ++k) {
      // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6, 6, 7, 4.
      index[q * kIndicesPerQuad + k] = static_cast<uint16_t>(q * kCornersPerQuad + kPattern[k]);
    }
  }
  indices->unLock();
  capacity = wanted;
}

// Positions, the quad's colour and the coordinates, corner by corner, as
// addChar laid them out: four corners, one colour and four coordinates a quad.
void FontPage::writeQuads() {
  if (vertices.isNull()) return;
  const int corners = quadCount() * kCornersPerQuad;
  auto* data = static_cast<unsigned char*>(vertices->lock(0, corners, false));
  if (data == nullptr) return;
  VertexFormat* format = vertices->getVertexFormat();
  const int stride = format->getStride();
  const TextureCoordChannel& coords = *mesh->textureCoordChannels[0];
  for (int v = 0; v < corners; ++v) {
    unsigned char* at = data + v * stride;
    const Vector& position = mesh->vertices[v];
    const float xyz[3] = {position.x, position.y, position.z};
    std::memcpy(at + format->getPositionOffset(), xyz, sizeof xyz);
    const uint32_t colour = mesh->colors[v / kCornersPerQuad].toARGB();
    std::memcpy(at + format->getDiffuseOffset(), &colour, sizeof colour);
    const float uv[2] = {coords.coords[v].u, coords.coords[v].v};
    std::memcpy(at + format->getTexCoordOffset(0), uv, sizeof uv);
  }
  vertices->unLock();
}

// Effect13 -------------------------------------------------------------------

Effect13::Effect13(Renderer* fontRenderer) : Effect(fontRenderer) { glyphs.setCount(kGlyphCount); }

void Effect13::init(bool proportionalWidths, int fontKind) {
  proportional = proportionalWidths;
  time = 0.0;
  // Decided before the pages load, because readGlyphTable looks at the flag while it fills in the
  // glyphs.
  if (fontKind != 0) proportional = false;
  if (fontKind == 0) {
    addTextureAndRelocAndCharSize("FONT1", 32, 32);
    addTextureAndRelocAndCharSize("FONT2", 32, 32);
  } else if (fontKind == 1) {
    addTextureAndRelocAndCharSize("FONTB32x32", 5, 5);
  } else {
    addTextureAndRelocAndCharSize("FONTA32x32", 5, 5);
  }
  setCharSpacing(0.0625f);
  for (int i = 0; i < pages.getCount(); ++i) {
    RefPtr<Mesh> mesh(new Mesh);
    mesh->setMaterialCount(1);
    mesh->setTextureChannelCount(1);
    pages[i]->mesh = mesh;
  }
}

void Effect13::addTextureAndRelocAndCharSize(const String& name, int cellWidth, int cellHeight) {
  RefPtr<FontPage> page(new FontPage);
  page->texture = rmTexture.getTexture(name + "+" + name + "Alpha");
  page->cellWidth = cellWidth;
  page->cellHeight = cellHeight;
  pages.add(page);

  String path;
  if (!buildFilePath(path, name, "rlc", "misc")) {
    fatalError(String("Effect13::addTextureAndRelocAndCharSize - file not found:") + quotedInput(path));
    return;
  }
  // A table names at most one character per cell of the picture: later
  // bytes are ignored, and a shorter table defines what it holds.
  int cells = 0;
  if (cellWidth > 0 && cellHeight > 0) {
    // Whole cells only: a 256 x 256 picture cut into 32 x 32 cells has 8 x 8 = 64, and a missing
    // picture has none.
    cells = (page->pictureWidth() / cellWidth) * (page->pictureHeight() / cellHeight);
  }
  wFile file(path, false);
  const int size = file.isOpened() ? file.size(true) : 0;
  if (file.isOpened()) reportTableSize(path, size, cells);
  Array<unsigned char> table;
  // The smaller of file size and cell count, but not below 0; the cap also keeps measure inside
  // the picture, as no glyph gets a row beyond its bottom.
  table.setCount(size < cells ? (size > 0 ? size : 0) : cells);
  if (table.getCount() > 0) file.read(table.at(0), table.getCount());
  file.close();
  readGlyphTable(page.get(), table);
}

// A table names one character per cell of its picture: one of another
// length was made for another picture or is damaged. A picture without a
// single cell (a missing one) has been reported by its loader.
void Effect13::reportTableSize(const String& path, int size, int cells) {
  String damage;
  if (size <= 0) {
    damage = "empty glyph table:";
  } else if (cells > 0 && size < cells) {
    damage = String("glyph table shorter than the picture's cells (") + size + " of " + cells +
             "), the characters of the others missing:";
  } else if (cells > 0 && size > cells) {
    damage = String("glyph table longer than the picture's cells (") + size + " for " + cells + "), the rest ignored:";
  }
  if (damage.length() == 0) return;
  const String text = String("Effect13::addTextureAndRelocAndCharSize - ") + damage + quotedInput(path);
  if (!toldBefore(path, text)) consoleWarning(text);
}

void Effect13::readGlyphTable(FontPage* page, const Array<unsigned char>& table) {
  const int columns = page->cellWidth > 0 ? page->pictureWidth() / page->cellWidth : 0;
  for (int i = 0; i < table.getCount() && columns > 0; ++i) {
    // A character named twice keeps its last cell, and a later page overrides an earlier one,
    // because the glyph array is shared by all pages. With 8 columns, byte 9 lands in column 1,
    // row 1.
    Glyph& glyph = glyphs[table[i]];
    glyph.defined = true;
    glyph.page = page;
    glyph.column = i % columns;
    glyph.row = i / columns;
    glyph.offsetY = 0.0f;
    glyph.height = 1.0f;
    if (!proportional) {
      glyph.offsetX = 0.0f;
      glyph.width = 1.0f;
    } else if (table[i] == ' ') {
      glyph.offsetX = 0.0f;
      glyph.width = kSpaceWidth;
    } else {
      measure(glyph, *page);
    }
  }
}

// The ink of a cell: the first pixel column from the left that holds a
// bright pixel, the first from the second-to-last column leftwards; the last
// column of a cell is never examined from the right.
void Effect13::measure(Glyph& glyph, const FontPage& page) const {
  RefPtr<Image> picture = page.texture->getImage(0);
  const uint32_t* pixels = picture->getPixels();
  const int pictureWidth = picture->getWidth();
  const int cellX = glyph.column * page.cellWidth;
  const int top = glyph.row * page.cellHeight;
  auto columnHasInk = [&](int x) {
    for (int y = top; y < top + page.cellHeight; ++y) {
      if (isInk(pixels[y * pictureWidth + x])) return true;
    }
    return false;
  };
  int left = cellX;
  for (int x = cellX; x < cellX + page.cellWidth; ++x) {
    if (columnHasInk(x)) {
      left = x;
      break;
    }
  }
  int right = cellX + page.cellWidth - 2;
  for (int x = cellX + page.cellWidth - 2; x >= left; --x) {
    if (columnHasInk(x)) {
      right = x;
      break;
    }
  }
  // Now one past the last ink column. In a 32-pixel cell with ink in columns 4 to 19, left is 4
  // and right 20 from the cell's edge, giving offsetX 0.125 and width 0.5; a cell without ink gets
  // offset 0 and width 31/32.
  right += 1;
  glyph.offsetX = static_cast<float>(left - cellX) / static_cast<float>(page.cellWidth);
  glyph.width = static_cast<float>(right - left) / static_cast<float>(page.cellWidth);
}

float Effect13::getCharWidth(char c) const {
  const Glyph& glyph = getGlyph(c);
  if (glyph.defined) return glyph.width + charSpacing;
  // An undefined character takes the place of an 'A'; without an 'A'
  // either it takes none.
  const Glyph& a = getGlyph('A');
  return a.defined ? a.width + charSpacing : 0.0f;
}

float Effect13::getCharOffset(char c) const {
  const Glyph& glyph = getGlyph(c);
  return glyph.defined ? glyph.offsetX : 0.0f;
}

// The sum is in cell widths and includes the spacing after the last character. Three characters of
// width 1 at spacing 0.0625 give 3.1875; at size 0.1 a cell is 0.075 wide, so printText spreads
// them over about 0.239 of the screen width.
float Effect13::getTextWidth(const String& text) const {
  float width = 0.0f;
  const char* chars = text.getChars();
  for (int i = 0; i < text.length(); ++i) width += getCharWidth(chars[i]);
  return width;
}

void Effect13::clearText() {
  for (int i = 0; i < pages.getCount(); ++i) {
    FontPage& page = *pages[i];
    page.displayDirty = true;
    Mesh* mesh = page.mesh.get();
    if (mesh == nullptr) continue;
    // The counts only: the storage stays for the next frame's text.
    mesh->triangles.setCount(0);
    mesh->textureFaceChannels[0]->faces.setCount(0);
    mesh->textureCoordChannels[0]->coords.setCount(0);
    mesh->vertices.setCount(0);
    mesh->normals.setCount(0);
    mesh->colors.setCount(0);
    mesh->resetOffsets();
  }
}

void Effect13::printText(float x, float y, const String& text, const Color& color, float size) {
  const float cellWidth = size * 480.0f / 640.0f;
  const float cellHeight = size;
  float penX = x - 0.5f + size / 2.0f;
  // The view is centred with y upwards while the caller's y runs down from the top: y = 0 at size
  // 0.1 puts the cell centre at 0.45, its top edge at 0.5.
  const float penY = 0.5f - y - size / 2.0f;
  float prevAdvance = 0.0f, prevOffset = 0.0f;
  const char* chars = text.getChars();
  for (int i = 0; i < text.length(); ++i) {
    const char c = chars[i];
    const float advance = getCharWidth(c);
    const float offset = getCharOffset(c);
    // Puts the left ink edges of neighbours one advance apart, whatever empty margin each cell
    // has. After a glyph with offset 0.125 and advance 0.5625, one with offset 0.25 moves the pen
    // by 0.4375 cells. For the first character only its own offset is taken off.
    penX += cellWidth * (prevAdvance + prevOffset - offset);
    prevAdvance = advance;
    prevOffset = offset;
    Matrix placement;
    placement.setPosition(penX, penY, 0.0f);
    // Rows 0 to 2 hold the axes and row 3 the position, which must stay unscaled.
    for (int row = 0; row < 3; ++row) {
      placement.m[row * 4 + 0] *= cellWidth;
      placement.m[row * 4 + 1] *= cellHeight;
    }
    addChar(placement, c, color);
  }
}

void Effect13::printTextRotated(float x, float y, float angle, float size, float centreX, float centreY,
                                const Color& color, const String& text) {
  float penX = -x;
  const float penY = y;
  Matrix rotation;
  rotation.setRotationZ(angle);
  float prevAdvance = 0.0f, prevOffset = 0.0f;
  // Half a character beyond the screen edge at 0.5: size 0.2 gives 0.6, so a character is kept
  // while its centre is just outside.
  const float limit = 0.5f + size / 2.0f;
  const char* chars = text.getChars();
  for (int i = 0; i < text.length(); ++i) {
    const char c = chars[i];
    const float advance = getCharWidth(c);
    const float offset = getCharOffset(c);
    penX += size * (prevAdvance + prevOffset - offset);
    prevAdvance = advance;
    prevOffset = offset;
    Matrix placement;
    placement.setPosition(penX, penY, 0.0f);
    placement.scaleBasis(size);
    // Applied after the position is set, the rotation swings the whole line about the origin and
    // not each letter on the spot; the centre is added afterwards so that it is not rotated
    // itself.
    placement.multiply(rotation);
    placement.setPosition(placement.getPosition() + Vector(centreX, -centreY, 0.0f));
    Vector centre(0.0f, 0.0f, 0.0f);
    centre.transformCoord(placement);
    // A character left out has already moved the pen, so the rest of the line keeps its place.
    if (centre.x > -limit && centre.x < limit && centre.y > -limit && centre.y < limit) addChar(placement, c, color);
  }
}

void Effect13::addChar(const Matrix& placement, char c, const Color& color) {
  const Glyph& glyph = getGlyph(c);
  // Such characters get no quad, though the print methods still advance the pen by getCharWidth.
  if (c == ' ' || !glyph.defined || glyph.page == nullptr) return;
  FontPage& page = *glyph.page;
  Mesh* mesh = page.mesh.get();
  if (mesh == nullptr) return;
  if (page.quadCount() >= FontPage::kMaxQuads) {
    // clearText does not reset the flag, so a font tells this once and drops later surplus
    // characters silently.
    if (!overflowReported) trace("Effect13::addChar - too many characters on one page in a frame");
    overflowReported = true;
    return;
  }
  const float left = glyph.offsetX - 0.5f;
  const float right = left + glyph.width;
  Vector corners[4] = {Vector(left, 0.5f, 0.0f), Vector(right, 0.5f, 0.0f), Vector(right, -0.5f, 0.0f),
                       Vector(left, -0.5f, 0.0f)};
  for (Vector& corner : corners) corner.transformCoord(placement);

  const float width = static_cast<float>(page.pictureWidth());
  const float height = static_cast<float>(page.pictureHeight());
  const float cellWidth = static_cast<float>(page.cellWidth);
  const float cellHeight = static_cast<float>(page.cellHeight);
  const float column = static_cast<float>(glyph.column);
  const float row = static_cast<float>(glyph.row);
  // Texture coordinates start half a texel in, and the factor 0.99 pulls the far edge back by a
  // hundredth of the ink width, 0.32 texels for a full 32-texel cell.
  const float uLeft = ((column + glyph.offsetX) * cellWidth + 0.5f) / width;
  const float uRight = ((column + glyph.offsetX + glyph.width * 0.99f) * cellWidth + 0.5f) / width;
  const float vTop = ((row + glyph.offsetY) * cellHeight + 0.5f) / height;
  const float vBottom = ((row + glyph.offsetY + glyph.height * 0.99f) * cellHeight + 0.5f) / height;
  // The caller's alpha is replaced by 1, so only red, green and blue have an effect.
  FlatQuad::append(*mesh, corners, Color(color.getR(), color.getG(), color.getB(), 1.0f),
                   {uLeft, vTop, uRight, vBottom});
  page.displayDirty = true;
}

void Effect13::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  FullScreenDrawing view(renderer);
  BlendedDrawing blended(renderer, BlendedDrawing::transparent);
  // Quads are seen from either side, as a two-sided mesh material draws.
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  for (int i = 0; i < pages.getCount(); ++i) pages[i]->draw(renderer);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
}
