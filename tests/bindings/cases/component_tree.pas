program p;
var Box: TComponent;

function FindOnNil: Integer;
var C: TComponent;
begin
  Result := C.FindComponent('Box1');
end;

function CountOnNil: Integer;
var C: TComponent;
begin
  Result := C.ComponentCount;
end;

function OwnerOnNil: Integer;
var C: TComponent;
begin
  Result := C.Owner;
end;

function BoxAsStrings: Integer;
var S: TStrings;
begin
  S := Owner1.FindComponent('Box1');
  S.Add('x');
end;

function InsertNil: Integer;
begin
  Owner1.InsertComponent(0);
end;

function InsertList: Integer;
begin
  Owner1.InsertComponent(Lines);
end;

function RemoveNil: Integer;
begin
  Owner1.RemoveComponent(0);
end;

function InsertItself: Integer;
begin
  Owner1.InsertComponent(Owner1);
end;

function InsertItsOwner: Integer;
var B: TComponent;
begin
  B := Owner1.FindComponent('Box2');
  B.InsertComponent(Owner1);
end;

begin
  Out(Owner1.FindComponent('Box1').Name);
  Out(Owner1.FindComponent('box2').Name);
  OutType(Owner1.FindComponent('Box3'));
  Try('FindOnNil');
  Try('CountOnNil');
  Try('OwnerOnNil');
  Try('BoxAsStrings');
  Try('InsertNil');
  Try('InsertList');
  Try('RemoveNil');
  Try('InsertItself');
  Try('InsertItsOwner');
  Out(Owner1.ComponentCount);
  OutType(Owner1.Owner);
  Box := Owner1.Components[1];
  Out(Box.Name);
  Out(Box.Owner.Name);
  Out(Box.ComponentIndex);
  Box.ComponentIndex := 0;
  Out(Owner1.Components[0].Name);
  Out(Owner1.Components[1].Name);
  Out(Box.HasParent);
  OutType(Box.GetParentComponent);
  Box := Owner1.FindComponent('Box1');
  Owner1.Components[0].InsertComponent(Box);
  Out(Owner1.ComponentCount);
  Out(Box.Owner.Name);
  Owner1.FindComponent('Box2').RemoveComponent(Box);
  OutType(Box.Owner);
  Owner1.InsertComponent(Box);
  Out(Owner1.ComponentCount);
  Out(Owner1.Components[1].Name);
end.
