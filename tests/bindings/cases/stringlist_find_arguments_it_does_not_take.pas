program p;
{ Find as an If's test and into a variable, where the list or the arguments
  are not a list of the class itself, a text and an integer variable of the
  call: each answers as Find itself does, and each error is Find's own }
function FindInNilList: Integer;
var M: TStringList; i, k: Integer;
begin
  k := 0;
  Result := 0;
  for i := 1 to 2 do if M.Find('b', k) then Result := Result + k;
end;
function FindInFreedList: Integer;
var M: TStringList; i, k: Integer;
begin
  M := M.Create;
  M.Sorted := True;
  M.Add('b');
  M.Add('a');
  k := 0;
  for i := 1 to 2 do if M.Find('b', k) then Out(k);
  M.Free;
  Result := 0;
  for i := 1 to 2 do if M.Find('b', k) then Result := Result + k;
end;
function FindWithAWordForPosition: Integer;
var M: TStringList; i: Integer; k: String;
begin
  M := Lines;
  k := 'x';
  Result := 0;
  for i := 1 to 2 do if M.Find('b', k) then Result := Result + 1;
end;
function PositionInResult: Integer;
var M: TStringList; i: Integer;
begin
  M := Lines;
  Result := 5;
  for i := 1 to 2 do if M.Find('b', Result) then Out(Result);
end;
var L: TStringList; i, k: Integer; t: String; found: Boolean;
begin
  L := L.Create;
  L.Sorted := True;
  for i := 0 to 9 do L.Add('line' + IntToStr(10 + i));
  t := '7';
  for i := 1 to 2 do if L.Find('line13', t) then OutType(t);
  t := '7';
  for i := 1 to 2 do found := L.Find('line135', t);
  Out(found);
  OutType(t);
  k := 9;
  for i := 1 to 2 do found := L.Find(12, k);
  Out(found);
  Out(k);
  k := 9;
  for i := 1 to 2 do if L.Find(12, k) then Out('found') else Out(k);
  Lines.Sorted := True;
  Lines.Add('b');
  Lines.Add('a');
  Out(PositionInResult);
  Try('FindInNilList');
  Try('FindInFreedList');
  Try('FindWithAWordForPosition');
  L.Free;
end.
