// The level's parallax layers and their images.
#pragma once

// minimal until its module lands: the size of the scrollable level in pixels.
extern int ScrollWidth;
extern int ScrollHeight;

// minimal until its module lands
extern int LayerCount;
extern int MainLayer;

void ParseLayersSection(int script);
// Loads every layer's image file from the level archive.
void LoadLayerImages();
// Places the layers declared BOTTOM on the layer's bottom edge.
void PlaceBottomLayers();
// Frees the layer images and masks, clears the names.
void FreeLayerImages();
