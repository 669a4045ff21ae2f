// The text renderer of text pictures.
#pragma once

void TextRendererRelease();
