program p;
{ Objects[i] hands back the object a line holds and takes the one it is
  given: another list, nil, the list itself, another line's object, the
  line's own object again. A number, a text or a freed object is no live
  object and is held as nil. An index that names no line is the list's own
  error, for a read and a write alike. }
function ReadPastTheEnd: Integer; begin Result := Lines.Objects[3]; end;
function WritePastTheEnd: Integer; begin Lines.Objects[-1] := Lines; end;
var L, M, F: TStringList; v: Variant;
begin
  L := L.Create;
  M := M.Create;
  L.AddObject('a', M);
  L.AddObject('b', nil);
  L.AddObject('c', L);
  if L.Objects[0] = M then Out('0 holds M');
  if L.Objects[1] = nil then Out('1 holds nil');
  L.Objects[1] := L.Objects[2];
  if L.Objects[1] = L then Out('1 holds L');
  L.Objects[2] := L.Objects[2];
  if L.Objects[2] = L then Out('2 still holds L');
  v := L.Objects[0];
  L.Objects[2] := v;
  if L.Objects[2] = M then Out('2 holds M');
  L.Objects[0] := 5;
  if L.Objects[0] = nil then Out('a number is nil');
  L.Objects[1] := M;
  v := 4294967296;
  v := v * 4;
  L.Objects[1] := v;
  if L.Objects[1] = nil then Out('a wide number is nil');
  L.Objects[1] := 'x';
  if L.Objects[1] = nil then Out('a text is nil');
  F := F.Create;
  v := F;
  F.Free;
  L.Objects[1] := v;
  if L.Objects[1] = nil then Out('a freed list is nil');
  Out(L.Strings[0] + L.Strings[1] + L.Strings[2]);
  Lines.Add('x');
  Try('ReadPastTheEnd');
  Try('WritePastTheEnd');
  L.Free;
  M.Free;
end.
