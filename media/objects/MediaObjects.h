#pragma once

// The media's side of the document's object and picture seams: the kinds of embedded objects
// (images, nested pages, plug-ins) and the image cache as the document's picture store.
// Installed when a program starts (media/objects/start), before any page is made.

void InstallMediaObjects();
