// The mesh library: textured polygon meshes read from sectioned text files, their TGA materials as
// GL textures, and the TGA reader.
#pragma once
#include "render/sprites.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct MeshPoint {
    float x, y, z, w;
};

struct MeshFrame {
    std::vector<MeshPoint> vertices;
    std::vector<MeshPoint> normals;
    std::array<float, 3> min{}, max{}, centre{};
    float radius = 0;
};

struct MeshColour {
    uint8_t r, g, b, a;
};

struct MeshSurfaceTexture {
    std::array<float, 6> uv; // uA, vA, uB, vB, uC, vC
    int32_t texture;         // line of [Texture], then the GL texture name
};

struct MeshFace {
    std::array<int32_t, 3> vertex;
    std::array<int32_t, 3> normal;
    int32_t surface; // in the list of the face's type
    uint8_t type;    // 'F', 'G' or 'T'
};

struct MeshTextureName {
    char name[32];
    int32_t glName;
};

struct Mesh {
    char name[128] = {};
    std::vector<MeshTextureName> textures;
    std::vector<MeshFrame> frames;
    std::vector<MeshColour> flat;
    std::vector<std::array<MeshColour, 3>> gouraud;
    std::vector<MeshSurfaceTexture> textured;
    std::vector<MeshFace> faces;
    float dimSize = 0;
};

inline constexpr int MESH_TEXTURES_MAX = 256;

// The mesh of that file name (ASCII case ignored), loaded on first use.
Mesh* Mesh_Get(const char* name);
Mesh* Mesh_Find(const char* name);
void Mesh_Load(Mesh& mesh, const char* name);
// Frees every mesh and forgets the mesh textures (their GL names stay for reuse).
void Mesh_FreeAll();
float Mesh_ScaleForSize(const Mesh* mesh, int32_t size);
void MeshFrame_ComputeBounds(MeshFrame& frame);
int Mesh_Count();

// The world's references to meshes: a mesh's place in the list, valid until Mesh_FreeAll.
int32_t Mesh_GetIndex(const char* name);
Mesh* Mesh_AtIndex(int32_t index);
float Mesh_ScaleForSizeIndex(int32_t index, int32_t size);

struct MeshTexture {
    char name[32];
    Texture2D texture;
};
void MeshTexture_ResetAll();
int32_t MeshTexture_GetID(const char* name);
int MeshTexture_Count();
const MeshTexture& MeshTexture_At(int index);

// TGA pictures.
struct TgaHeader {
    uint8_t idLength, colourMapType, imageType;
    uint16_t width, height;
    uint8_t bits, descriptor;
};
// Reads the 18-byte header at the start of an open archive file and checks it.
void Tga_ReadHeader(const char* path, int32_t file, TgaHeader& header);
void Tga_CheckFormat(const TgaHeader& header, const char* path);
// Pixels R, G, B[, A] into dst (rows top first): alphaMode < 0 the source's size, 0 three bytes,
// > 0 four bytes with A = alpha (alpha < 0: the source's alpha). 1 for 32-bit data, 0 for 24-bit.
int Tga_ReadTrueColor(const char* path, int32_t file, const TgaHeader& header, std::span<uint8_t> dst,
                      int alphaMode, int alpha);
// Grey pixels through a palette: 3 bytes a pixel (alpha < 0) or 4 with A = alpha.
void Tga_ReadGrey(const char* path, int32_t file, const TgaHeader& header, std::span<uint8_t> dst,
                  const Palette& palette, int alpha);
