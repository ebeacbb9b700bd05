program p;
{ A member of an object held in a variable is the member of the object the
  variable held when the statement came to it, read left to right: a call
  in the index or in the value that puts another object into the variable
  changes nothing of the member already reached. Lines are read and written
  with any index; a line written keeps its text when the variable it came
  from grows; properties are read and written, a property without a setter
  is left as it is. Every error is the object's own. }
function SwapLists(var X: TStringList; Y: TStringList): String;
begin
  X := Y;
  Result := 'swapped';
end;
function NextIndex(var X: TStringList; Y: TStringList): Integer;
begin
  X := Y;
  Result := 1;
end;
function ReadPastTheEnd: Integer;
var K: TStringList; i: Integer;
begin
  K := Lines; i := 2; Result := Length(K.Strings[i * 2]);
end;
function WrittenPastTheEnd: Integer;
var K: TStringList; i: Integer;
begin
  K := Lines; i := 2; K.Strings[i + 1] := 'x'; Result := 0;
end;
function WrittenIntoASortedList: Integer;
var K: TStringList; i: Integer;
begin
  K := Lines; i := 0; K.Sorted := True; K.Strings[i] := 'x'; Result := 0;
end;
function ReadOfANilList: Integer;
var K: TStringList; i: Integer;
begin
  i := 0; Result := Length(K.Strings[i + 1]);
end;
var L, M, F: TStringList; i: Integer; s: String;
begin
  L := L.Create;
  M := M.Create;
  F := L;
  L.Add('l0');
  L.Add('l1');
  M.Add('m0');
  M.Add('m1');
  i := 0;
  Out(L.Strings[i + 1] + L.Strings[i]);
  L.Strings[i + 1] := L.Strings[i] + '!';
  Out(L.Strings[1]);
  s := 'new';
  L.Strings[i] := s;
  s := s + '?';
  Out(L.Strings[i] + ' ' + s);
  L.Strings[i] := SwapLists(L, M);
  Out(F.Strings[0] + ' ' + M.Strings[0]);
  L := F;
  Out(L.Strings[NextIndex(L, M)]);
  L := F;
  L.Strings[NextIndex(L, M)] := 'x';
  Out(F.Strings[1] + ' ' + M.Strings[1]);
  L := F;
  Out(L.Count);
  L.Count := 7;
  Out(L.Count);
  L.Sorted := True;
  Out(L.Sorted);
  Out(L.Strings[i] + L.Strings[i + 1]);
  Lines.Add('a');
  Try('ReadPastTheEnd');
  Try('WrittenPastTheEnd');
  Try('WrittenIntoASortedList');
  L.Free;
  M.Free;
  Try('ReadOfANilList');
end.
