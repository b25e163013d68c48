// Internals shared by the DirectDraw and Direct3D stand-in sources (not for callers).
#pragma once
#include "platform/directx/ddrawctl.h"

#include <initializer_list>

// Records a call (when recording) and answers an injected failure, or DD_OK.
HRESULT DXI_Enter(const char* name, uint32_t object, std::initializer_list<int64_t> args);
// Notes on the call recorded last the object it created.
void DXI_NoteCreated(uint32_t id);
// Attaches vertices to the call recorded last.
void DXI_RecordVertices(const D3DTLVERTEX* vertices, const WORD* indices, DWORD count);
int64_t DXI_FloatBits(float f);

void DXI_Created();
void DXI_Destroyed();

// Draws what the devices recorded for their drawing threads: called before surface memory is read,
// written, swapped or freed.
void DXI_FinishDrawing();

// Frames leaving the stand-in.
void DXI_Present(const IDirectDrawSurface* front);

// Texture and material handles: ids into tables, checked at every use.
D3DTEXTUREHANDLE DXI_NewTextureHandle(IDirectDrawSurface* surface);
IDirectDrawSurface* DXI_TextureFromHandle(D3DTEXTUREHANDLE handle);
void DXI_DropTextureHandle(D3DTEXTUREHANDLE handle);
D3DMATERIALHANDLE DXI_NewMaterialHandle(IDirect3DMaterial2* material);
IDirect3DMaterial2* DXI_MaterialFromHandle(D3DMATERIALHANDLE handle);
void DXI_DropMaterialHandle(D3DMATERIALHANDLE handle);

// The z-buffer attached to a surface, or null.
IDirectDrawSurface* DXI_AttachedZ(const IDirectDrawSurface* surface);
// Refreshes the surface's decoded texels when its pixels changed.
void DXI_Decode(IDirectDrawSurface* surface);
