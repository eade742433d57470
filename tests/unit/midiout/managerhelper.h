/*
 * Lets tests open and close the manager without including its header.
 */
#pragma once
bool OpenManager();
void CloseManager();
